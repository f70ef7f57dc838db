/*
 * Formats the slider's rate factor through getTextFromValue; switching the unit refreshes the
 * shown text.
 */
#include "widgets/components/QLPitchSlider.h"

#include <cmath>

QLPitchSlider::QLPitchSlider (const juce::String& componentName)
    : juce::Slider (componentName)
{
}

void QLPitchSlider::setMusicalUnits (bool musical)
{
    musicalUnits = musical;
    updateText();
}

juce::String QLPitchSlider::getTextFromValue (double value)
{
    if (! musicalUnits)
        return juce::String (value * 100.0, 1) + "%";

    // A rate factor r is 12 * log2 (r) semitones; the slider never reaches 0.
    const auto cents = std::round (1200.0 * std::log2 (juce::jmax (value, 0.0001)));
    // The cast cuts toward zero, so both parts carry the sign: 0.9 gives -182 cents, shown as -1
    // st -82 ct.
    const auto semitones = (int) (cents / 100.0);
    const auto rest = (int) cents - semitones * 100;
    return juce::String (semitones) + " st " + juce::String (rest) + " ct";
}
