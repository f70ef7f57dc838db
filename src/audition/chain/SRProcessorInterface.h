#pragma once

#include "QLJuce.h"

/** A resampling stage of a read chain: an audio source that plays its input at another speed.
    The speed (also called the ratio by the transfer code) is input frames consumed per output
    frame, that is source rate / output rate x pitch. SampleRateProcessor (soxr) is the
    implementation; the conversion engine has a second one over JUCE's resampler. */
class SRProcessorInterface : public juce::AudioSource
{
public:
    ~SRProcessorInterface() override = default;

    virtual void setSpeed (float speed) = 0;
    virtual float getSpeed() const = 0;
    virtual void setNumChannels (int) {}

    /** The transfer code's names for the same value. */
    void setRatio (float ratio)   { setSpeed (ratio); }
    float getRatio() const        { return getSpeed(); }
};
