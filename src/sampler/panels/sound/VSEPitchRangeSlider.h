#pragma once

#include "QLJuce.h"

/** The range knob of the timed-envelope controls: a pitch range of 0 reads "WIDE". */
class VSEPitchRangeSlider : public juce::Slider
{
public:
    VSEPitchRangeSlider();
    ~VSEPitchRangeSlider() override;

    juce::String getTextFromValue (double value) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VSEPitchRangeSlider)
};
