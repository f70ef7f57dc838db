#pragma once

#include "QLJuce.h"

/** The audition pitch slider: a playback-rate factor (1 = unchanged) shown as a percentage, in
    semitones and cents, or as a ratio. Owned by the main content, whose pitch toggle switches
    between percent and musical units. */
class QLPitchSlider : public juce::Slider
{
public:
    enum DisplayMode
    {
        percent = 0,
        semitonesAndCents = 1,
        ratio = 2
    };

    explicit QLPitchSlider (const juce::String& componentName);

    void setDisplayMode (int mode);
    int getDisplayMode() const noexcept  { return displayMode; }

    /** True shows semitones and cents, false a percentage. */
    void setMusicalUnits (bool musical)      { setDisplayMode (musical ? semitonesAndCents : percent); }
    bool showsMusicalUnits() const noexcept  { return displayMode == semitonesAndCents; }

    juce::String getTextFromValue (double value) override;
    void valueChanged() override  {}

private:
    int displayMode = percent;

    JUCE_DECLARE_NON_COPYABLE (QLPitchSlider)
};
