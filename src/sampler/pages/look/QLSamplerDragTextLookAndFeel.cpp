/*
 * Shows a rotary slider as text by borrowing drawValueText without its box; position and angles go
 * unused because the text comes from the slider's value.
 */
#include "sampler/pages/look/QLSamplerDragTextLookAndFeel.h"

#include "sampler/pages/look/QLSamplerTextLookAndFeel.h"

QLSamplerDragTextLookAndFeel& QLSamplerDragTextLookAndFeel::getInstance()
{
    static QLSamplerDragTextLookAndFeel instance;
    return instance;
}

void QLSamplerDragTextLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float, float,
                                                     float, juce::Slider& slider)
{
    QLSamplerTextLookAndFeel::drawValueText (g, x, y, width, height, slider, false, juce::Colour (0xffd3d1d1));
}
