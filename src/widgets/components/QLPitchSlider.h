#pragma once

#include "QLJuce.h"

/** The audition pitch slider: a playback-rate factor (1 = unchanged) shown either as a percentage
    or in musical units (semitones and cents). Owned by the main content. */
class QLPitchSlider : public juce::Slider
{
public:
    explicit QLPitchSlider (const juce::String& componentName);

    /** True shows semitones and cents, false a percentage. */
    void setMusicalUnits (bool musical);
    bool showsMusicalUnits() const noexcept  { return musicalUnits; }

    juce::String getTextFromValue (double value) override;

private:
    bool musicalUnits = false;

    JUCE_DECLARE_NON_COPYABLE (QLPitchSlider)
};
