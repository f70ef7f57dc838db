/*
 * Binds a slider to the tree property that has the slider's name, by making the slider's value
 * object refer to that property's Value, without an undo manager.
 */
#include "waveform/identify/QLIdentifySlider.h"

QLIdentifySlider::QLIdentifySlider (const juce::ValueTree& prefs, const juce::String& name)
    : juce::Slider (name), preferences (prefs),
      preference (preferences.getPropertyAsValue (juce::Identifier (name), nullptr))
{
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0xff555555));
    getValueObject().referTo (preference);
}

QLIdentifySlider::~QLIdentifySlider() = default;

juce::String QLIdentifySlider::getTextFromValue (double value)
{
    // Two decimals are shown whatever the slider's interval is.
    return juce::String (value, 2) + getTextValueSuffix();
}
