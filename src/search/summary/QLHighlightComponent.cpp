#include "search/summary/QLHighlightComponent.h"

QLHighlightComponent::QLHighlightComponent (juce::TreeViewItem& rowItem)
    : item (rowItem)
{
    setWantsKeyboardFocus (false);
    // The hover light follows the mouse without enter and exit handlers of its own.
    setRepaintsOnMouseActivity (true);
}

void QLHighlightComponent::paint (juce::Graphics& g)
{
    if (isMouseOver())
        g.fillAll (juce::Colour (hoverColour));
}

void QLHighlightComponent::mouseDown (const juce::MouseEvent&)
{
    item.setSelected (true, true, juce::sendNotification);
}
