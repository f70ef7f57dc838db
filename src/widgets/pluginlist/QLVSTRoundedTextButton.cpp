/*
 * Measures a plugin's name once, at construction, for getIdealWidth(), and passes mouse gestures
 * up by looking for a suitable parent at the time of each event, so outside a drag container or a
 * QLListComponent they do nothing.
 */
#include "widgets/pluginlist/QLVSTRoundedTextButton.h"

#include "widgets/pluginlist/QLListComponent.h"
#include "widgets/pills/QLPillPainter.h"

namespace
{
juce::Font vstButtonFont()  { return juce::Font (13.0f, juce::Font::bold); }
}

QLVSTRoundedTextButton::QLVSTRoundedTextButton (const juce::String& name, const juce::ValueTree& itemTree)
    : juce::Component (name), item (itemTree)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (vstButtonFont(), name, 0.0f, 0.0f);
    // Blanks count, and paint() passes on the same font: a width of 52.4 gives an ideal width of
    // 82.
    textWidth = glyphs.getBoundingBox (0, -1, true).getWidth();
    if (item.isValid())
        setTooltip (item.getProperty ("manufacturer").toString());
}

juce::String QLVSTRoundedTextButton::getCategory() const
{
    return item.getProperty ("plugincategory").toString();
}

int QLVSTRoundedTextButton::getNumOutputChannels() const
{
    return (int) item.getProperty ("numOutputChannels", 0);
}

void QLVSTRoundedTextButton::paint (juce::Graphics& g)
{
    paintPill (g, getLocalBounds(), getName(), vstButtonFont());
}

void QLVSTRoundedTextButton::mouseDrag (const juce::MouseEvent&)
{
    // mouseDrag() repeats while the mouse moves, so a drag already running must not be started
    // again.
    if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this))
        if (! container->isDragAndDropActive())
            container->startDragging (dragDescription, this);
}

void QLVSTRoundedTextButton::mouseDoubleClick (const juce::MouseEvent&)
{
    if (auto* list = findParentComponentOfClass<QLListComponent>())
        list->itemDoubleClicked (getName());
}
