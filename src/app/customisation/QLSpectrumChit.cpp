/*
 * Shows and edits a colour stored as a number from 1 to 6. A menu choice is written into the tree,
 * and the tree's callback then repaints the swatch, so a change made elsewhere shows in the same
 * way.
 */
#include "app/customisation/QLSpectrumChit.h"

#include "app/customisation/QLColourChit.h"
#include "app/customisation/SpectrumMenuItem.h"

namespace
{
const juce::uint32 qlSpectrumColours[QLSpectrumChit::numColours] = {
    0xFF001ECF, 0xFFDE0028, 0xFF8213BA, 0xFF00D245, 0xFFFFE33A, 0xFF888888
};
}

QLSpectrumChit::QLSpectrumChit (const juce::String& keyName, juce::ValueTree treeToEdit)
    : key (keyName), tree (std::move (treeToEdit))
{
    setName (keyName);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // JUCE keeps listeners per ValueTree object, so the member is the one to register with and, in
    // the destructor, to leave.
    tree.addListener (this);
}

QLSpectrumChit::~QLSpectrumChit()
{
    tree.removeListener (this);
}

juce::Colour QLSpectrumChit::colourFor (const juce::var& value)
{
    // 3 gives entry 2 of the table; 0, 7 or text without a number gives entry 0.
    const int index = value.isVoid() ? 1 : (int) value;
    return juce::Colour (qlSpectrumColours[index >= 1 && index <= numColours ? index - 1 : 0]);
}

void QLSpectrumChit::applyMenuChoice (int id)
{
    if (id >= 1 && id <= numColours)
        tree.setProperty (key, id, nullptr);
}

void QLSpectrumChit::paint (juce::Graphics& g)
{
    QLColourChit::paintSwatch (g, getLocalBounds(), getColour());
}

void QLSpectrumChit::mouseDown (const juce::MouseEvent&)
{
    juce::PopupMenu menu;
    for (int id = 1; id <= numColours; ++id)
        menu.addCustomItem (id, std::make_unique<SpectrumMenuItem> (id, juce::Colour (qlSpectrumColours[id - 1])));

    // Any button opens it; the choice is taken before the menu returns.
    applyMenuChoice (menu.show());
}

void QLSpectrumChit::valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property)
{
    // Changes in child trees are reported here too, hence the test of the tree.
    if (changed == tree && property == key)
        repaint();
}
