/*
 * Gives label, toggle button and highlighted editor text and slider tracks one colour, over
 * whatever the base class set.
 */
#include "app/QLContentLookAndFeel.h"

QLContentLookAndFeel::QLContentLookAndFeel (juce::Colour interfaceTextColour)
{
    setColour (juce::Label::textColourId, interfaceTextColour);
    setColour (juce::ToggleButton::textColourId, interfaceTextColour);
    setColour (juce::TextEditor::highlightedTextColourId, interfaceTextColour);
    setColour (juce::Slider::trackColourId, interfaceTextColour);
}
