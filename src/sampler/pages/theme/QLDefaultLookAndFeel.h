#pragma once

#include "QLJuce.h"

/**
    The sampler's default look: dark popup menus in the Raleway Bold typeface, flat dark buttons,
    power-symbol toggles, knobs with an arc track, a value arc and a pointer line (an interval-1
    knob shows its value in a box), and split bar sliders. One instance for the whole run, made on
    first use and never null; the panels' and the transfer page's popup menus use it too. The
    other sampler looks derive from it. Message thread only.
*/
class QLDefaultLookAndFeel : public juce::LookAndFeel_V3
{
public:
    static QLDefaultLookAndFeel& getInstance();

    QLDefaultLookAndFeel();
    ~QLDefaultLookAndFeel() override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;
    juce::Font getPopupMenuFont() override;
    juce::Font getSliderPopupFont (juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, const juce::Slider::SliderStyle, juce::Slider&) override;
    void drawLinearSliderThumb (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                                float minSliderPos, float maxSliderPos, const juce::Slider::SliderStyle,
                                juce::Slider&) override;

    /** The knob geometry the sampler's rotary drawings share: R (half the smaller side), the
        value angle and the pointer end for a knob radius K. */
    struct Knob
    {
        float radius, thickness, angle;
        juce::Point<float> centre;
        juce::Point<float> pointerEnd (float knobRadius) const noexcept;
    };
    static Knob knobGeometry (int width, int height, float position, float startAngle, float endAngle) noexcept;

    /** Whether the slider is a sampler parameter knob with the centred-arc (readout) flag. */
    static bool hasCentredArc (const juce::Slider&) noexcept;
    static bool hasReadout (const juce::Slider&) noexcept;

private:
    JUCE_DECLARE_NON_COPYABLE (QLDefaultLookAndFeel)
};
