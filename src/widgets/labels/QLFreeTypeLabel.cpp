#include "widgets/labels/QLFreeTypeLabel.h"

#include "widgets/labels/QLTextOutline.h"

QLFreeTypeLabel::QLFreeTypeLabel (juce::Typeface::Ptr typeface, const juce::String& text)
    : outline (textOutlinePath (typeface, text)),
      outlineBounds (outline.getBounds())
{
    setWantsKeyboardFocus (false);
    setInterceptsMouseClicks (false, false);
}

void QLFreeTypeLabel::paint (juce::Graphics& g)
{
    const juce::RectanglePlacement placement (juce::RectanglePlacement::centred | juce::RectanglePlacement::doNotResize);
    g.setColour (findColour (juce::Label::textColourId, false));
    g.fillPath (outline, placement.getTransformToFit (outlineBounds, getLocalBounds().toFloat()));
}
