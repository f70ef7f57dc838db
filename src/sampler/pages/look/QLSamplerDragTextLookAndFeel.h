#pragma once

#include "sampler/pages/theme/QLDefaultLookAndFeel.h"

/** Knobs drawn as their value text alone (the pitch panel's lag). One shared instance. */
class QLSamplerDragTextLookAndFeel : public QLDefaultLookAndFeel
{
public:
    static QLSamplerDragTextLookAndFeel& getInstance();

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
};
