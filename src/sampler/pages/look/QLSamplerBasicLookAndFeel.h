#pragma once

#include "sampler/pages/theme/QLDefaultLookAndFeel.h"

/** The master gain knob: a large black disc with a rim and a pointer, no arcs. One shared
    instance. */
class QLSamplerBasicLookAndFeel : public QLDefaultLookAndFeel
{
public:
    static QLSamplerBasicLookAndFeel& getInstance();

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
};
