#pragma once

#include "QLJuce.h"

#include <memory>

class QLFreeType;

/**
    The main page's own look (the page owns it): light gradient knobs with a yellow value arc
    (a readout knob shows its value text in a box), grooved linear sliders with square or bar
    thumbs, tick-box toggles with orange boxes, and a spinning progress indicator. A font named
    "raleway" gets the FreeType Raleway Bold typeface.
*/
class SamplerLookAndFeel : public juce::LookAndFeel_V3
{
public:
    SamplerLookAndFeel();
    ~SamplerLookAndFeel() override;

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    int getSliderThumbRadius (juce::Slider&) override;
    void drawLinearSliderBackground (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                                     float minSliderPos, float maxSliderPos, const juce::Slider::SliderStyle,
                                     juce::Slider&) override;
    void drawLinearSliderThumb (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                                float minSliderPos, float maxSliderPos, const juce::Slider::SliderStyle,
                                juce::Slider&) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked, bool isEnabled,
                      bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawProgressBar (juce::Graphics&, juce::ProgressBar&, int width, int height, double progress,
                          const juce::String& textToShow) override;

    /** The spinner's arc at a millisecond time: start and end angle (radians, before the
        rotation) and the rotation. */
    struct SpinnerArc { float start, end, rotation; };
    static SpinnerArc spinnerArc (juce::uint32 milliseconds) noexcept;

private:
    juce::ReferenceCountedObjectPtr<QLFreeType> freeType;
    juce::Typeface::Ptr raleway;

    JUCE_DECLARE_NON_COPYABLE (SamplerLookAndFeel)
};
