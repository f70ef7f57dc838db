/*
 * Shows one colour property of a value tree as a swatch and edits it through a pop-up picker. The
 * tree is the only store: the picker's changes are written there, and the tree's own notification
 * repaints the swatch, so edits made elsewhere show too.
 */
#include "app/customisation/QLColourChit.h"

#include "app/customisation/QLColourSelector.h"

QLColourChit::QLColourChit (const juce::String& keyName, juce::ValueTree treeToEdit)
    : key (keyName), tree (std::move (treeToEdit))
{
    setName (keyName);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // JUCE keeps listeners per ValueTree handle, so this must be the member, not a temporary copy.
    tree.addListener (this);
}

QLColourChit::~QLColourChit()
{
    // A picker still open outlives the chit: it must stop telling it of changes.
    if (selector != nullptr)
        selector->removeChangeListener (this);
    tree.removeListener (this);
}

juce::Colour QLColourChit::getColour() const
{
    // The text is hex with alpha first, as the picker callback writes it: "80FF0000" is
    // half-transparent red.
    return juce::Colour ((juce::uint32) tree.getProperty (key, "ffffff").toString().getHexValue32());
}

void QLColourChit::paintSwatch (juce::Graphics& g, juce::Rectangle<int> bounds, juce::Colour colour)
{
    juce::Path shape;
    shape.addRoundedRectangle (bounds.reduced (1).toFloat(), 2.0f);
    g.setColour (juce::Colour (0xFFE7E4E4));
    g.strokePath (shape, juce::PathStrokeType (1.0f));

    const auto inner = bounds.reduced (3).toFloat();
    // Reshapes the path already stroked, so the outline has to be drawn first. Bounds of 20 by 20
    // give an 18 by 18 outline and a 14 by 14 fill.
    shape.scaleToFit (inner.getX(), inner.getY(), inner.getWidth(), inner.getHeight(), false);
    g.setColour (colour);
    g.fillPath (shape);
}

void QLColourChit::paint (juce::Graphics& g)
{
    paintSwatch (g, getLocalBounds(), getColour());
}

void QLColourChit::mouseDown (const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown())
        return;
    openSelector();
}

QLColourSelector* QLColourChit::openSelector()
{
    auto picker = std::make_unique<QLColourSelector>();
    picker->setSize (400, 500);
    // Set silently, so that opening the picker writes nothing to the tree.
    picker->setCurrentColour (getColour(), juce::dontSendNotification);
    picker->addChangeListener (this);
    selector = picker.get();

    // The call-out box takes ownership here, so the pointer had to be kept before the move. With
    // no parent, the area is in screen coordinates.
    juce::CallOutBox::launchAsynchronously (std::move (picker), getScreenBounds(), nullptr);
    return selector.getComponent();
}

void QLColourChit::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (auto* picker = dynamic_cast<QLColourSelector*> (source))
        tree.setProperty (key, picker->getCurrentColour().toDisplayString (true).toUpperCase(), nullptr);
}

void QLColourChit::valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property)
{
    // Changes in child trees are reported here as well, hence the test of the tree itself.
    if (changed == tree && property == key)
        repaint();
}
