/*
 * Draws a field's name and reports presses as action messages, which juce::ActionBroadcaster
 * delivers later from the message loop.
 */
#include "widgets/prefilters/FieldLabel.h"

FieldLabel::FieldLabel (const juce::String& fieldName)
    : juce::Component (fieldName + "fl"), text (fieldName)
{
}

void FieldLabel::mouseDown (const juce::MouseEvent&)
{
    sendActionMessage ("fieldClicked");
}

void FieldLabel::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::black);
    g.drawFittedText (text, getLocalBounds(), juce::Justification::centred, juce::jmax (1, getHeight() / 15));
}
