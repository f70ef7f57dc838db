/*
 * Fills the row's background, then fits its text inside a two-pixel margin.
 */
#include "widgets/pickers/QLPickerRowPainter.h"

void paintPickerRow (juce::Graphics& g, const juce::String& text, int width, int height, bool selected)
{
    g.fillAll (selected ? juce::Colour (0xffdc143c) : juce::Colour (0xff333544));
    g.setColour (juce::Colour (0xffb8c1c8));
    // Scale 1.0 forbids horizontal squeezing.
    g.drawFittedText (text, 2, 2, width - 4, height - 4, juce::Justification::centredLeft, 3, 1.0f);
}
