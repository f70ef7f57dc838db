#pragma once

#include "QLJuce.h"
#include "sampler/pages/look/QLSamplerTextLookAndFeel.h"

/** Rotary sliders drawn as a dark box with the slider's value text (its getTextFromValue) in
    white Droid Sans Mono at 0.7 of the height, centred; no pointer. The time-stretch range knob
    uses it. */
class TextLookAndFeel : public QLSamplerTextLookAndFeel
{
public:
    TextLookAndFeel() = default;

    /** The one instance the panels share. */
    static TextLookAndFeel& getInstance();

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    static constexpr juce::uint32 boxColour = 0xff333333;
    static constexpr juce::uint32 outlineColour = 0xff565656;
};
