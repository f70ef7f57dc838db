#pragma once

#include "QLJuce.h"

/** A round progress meter: a pie growing clockwise from 12 o'clock over a grey disc, inside a
    dark blue ring. Owned by the panel that shows it. */
class QLPieProgress : public juce::Component
{
public:
    enum ColourIds
    {
        outlineColourId = 0x2000020,
        pieColourId = 0x2000021,
        backgroundColourId = 0x2000022
    };

    QLPieProgress();

    /** Limited to 0..1. */
    void setProgress (double value);
    double getProgress() const noexcept  { return progress; }

    void paint (juce::Graphics&) override;

private:
    double progress = 0.0;

    JUCE_DECLARE_NON_COPYABLE (QLPieProgress)
};
