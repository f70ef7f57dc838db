#pragma once

#include "QLJuce.h"

/** The step slider: a two-value range with triangular thumbs, or a plain filled bar. One shared
    instance. */
class QLSamplerStepSliderLookAndFeel : public juce::LookAndFeel_V1
{
public:
    static QLSamplerStepSliderLookAndFeel& getInstance();

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, const juce::Slider::SliderStyle, juce::Slider&) override;
};
