#pragma once

#include "sampler/pages/theme/QLDefaultLookAndFeel.h"

/** The MIDI designator's look: a small rounded box with the customisation's "midi" icon and the
    word of the layer's controller choice, "OMNI", "MAIN" or "SECOND", each in its colour. */
class SamplerMidiLookAndFeel : public QLDefaultLookAndFeel
{
public:
    SamplerMidiLookAndFeel();
    ~SamplerMidiLookAndFeel() override;

    enum class Choice { omni, main, second };
    /** The choice a normalised value shows: below 0.1 omni, above 0.6 second, else main. */
    static Choice choiceOf (double normalised) noexcept;
    static juce::String wordOf (Choice) noexcept;
    static juce::Colour textColourOf (Choice) noexcept;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    const juce::Path& getMidiIcon() const noexcept  { return midiIcon; }

private:
    juce::Path midiIcon;
};
