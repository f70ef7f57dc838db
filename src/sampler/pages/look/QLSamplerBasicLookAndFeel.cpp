/*
 * Paints a rotary slider from the centre, radius, thickness and pointer direction that
 * knobGeometry works out from its size, position and angles.
 */
#include "sampler/pages/look/QLSamplerBasicLookAndFeel.h"

QLSamplerBasicLookAndFeel& QLSamplerBasicLookAndFeel::getInstance()
{
    static QLSamplerBasicLookAndFeel instance;
    return instance;
}

void QLSamplerBasicLookAndFeel::drawRotarySlider (juce::Graphics& g, int, int, int width, int height, float position,
                                                  float startAngle, float endAngle, juce::Slider&)
{
    const auto k = knobGeometry (width, height, position, startAngle, endAngle);
    const float knob = 0.99f * k.radius;
    g.setColour (juce::Colour (0xff000000));
    g.fillEllipse (k.centre.x - knob, k.centre.y - knob, 2.0f * knob, 2.0f * knob);

    // The rim is smaller by twice the inset, which keeps it concentric with the disc: a thickness
    // of 4 gives an inset of 1.5 and a diameter 3 less.
    const float inset = k.thickness / 4.0f + 0.5f;
    const float rim = 2.0f * knob - k.thickness / 2.0f - 1.0f;
    g.setColour (juce::Colour (0xff666666));
    g.drawEllipse (k.centre.x - knob + inset, k.centre.y - knob + inset, rim, rim, 1.5f);
    g.setColour (juce::Colour (0xff999999));
    g.drawLine ({ k.centre, k.pointerEnd (knob) }, 1.0f);
}
