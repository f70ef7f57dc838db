/*
 * Renders the slider value 0 as a translated word and leaves other values to JUCE's own
 * formatting.
 */
#include "sampler/panels/sound/VSEPitchRangeSlider.h"

VSEPitchRangeSlider::VSEPitchRangeSlider() = default;

VSEPitchRangeSlider::~VSEPitchRangeSlider() = default;

juce::String VSEPitchRangeSlider::getTextFromValue (double value)
{
    if (value == 0.0)
        return juce::translate ("WIDE");
    return juce::Slider::getTextFromValue (value);
}
