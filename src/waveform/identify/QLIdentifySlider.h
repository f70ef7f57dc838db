#pragma once

#include "QLJuce.h"

/**
    A slider of the silence identification panel bound to the preference its name names: moving
    it writes the preference at once, and a change of the preference from elsewhere moves it. Its
    text box shows the value with two decimals and the slider's suffix. Owned by the panel.
*/
class QLIdentifySlider : public juce::Slider
{
public:
    QLIdentifySlider (const juce::ValueTree& preferences, const juce::String& name);
    ~QLIdentifySlider() override;

    void valueChanged() override {}
    juce::String getTextFromValue (double value) override;

private:
    juce::ValueTree preferences;
    juce::Value preference;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QLIdentifySlider)
};
