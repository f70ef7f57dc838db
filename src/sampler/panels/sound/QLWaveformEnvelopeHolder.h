#pragma once

#include "QLJuce.h"

/**
    The framed backdrop behind the envelope tab labels, with a small waveform icon (the
    customisation shape "waveformline") at its left. Message thread only.
*/
class QLWaveformEnvelopeHolder : public juce::Component
{
public:
    QLWaveformEnvelopeHolder();
    ~QLWaveformEnvelopeHolder() override;

    const juce::Path& getIcon() const noexcept  { return icon; }

    void paint (juce::Graphics&) override;

    static constexpr juce::uint32 iconColour = 0xff7e7f80;

private:
    juce::Path icon;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QLWaveformEnvelopeHolder)
};
