#include "widgets/components/controls/QLPitchSlider.h"

#include <cmath>
#include <cstdlib>

QLPitchSlider::QLPitchSlider (const juce::String& componentName)
    : juce::Slider (componentName)
{
    setBufferedToImage (true);
}

void QLPitchSlider::setDisplayMode (int mode)
{
    displayMode = mode;
    updateText();
}

juce::String QLPitchSlider::getTextFromValue (double value)
{
    juce::String text;
    if (displayMode == semitonesAndCents)
    {
        // The slider's range stops short of 0; a rate of 0 or less has no pitch, shown as the
        // lowest the range can reach rather than as a logarithm of nothing.
        const auto cents = (int) std::lround (1200.0 * std::log (juce::jmax (value, 1.0e-6)) / std::log (2.0));
        if (cents == 0)
            text = "0.0";
        else
            text = juce::String (cents / 100) + " st " + juce::String (std::abs (cents) % 100) + " c";
    }
    else if (displayMode == ratio)
    {
        text = juce::String (value, 3) + " x";
    }
    else if (value >= 1.0)
    {
        text = "+" + juce::String (value * 100.0 - 100.0, 3) + getTextValueSuffix() + " %";
    }
    else
    {
        text = "-" + juce::String ((1.0 - value) * 100.0, 3) + " %";
    }

    jassert (text.isNotEmpty());
    return text;
}
