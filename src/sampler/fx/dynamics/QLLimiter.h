#pragma once

#include "sampler/engine/effectbase/QLSamplerProcessor.h"
#include "sampler/fx/dsp/LookaheadLimiter.h"
#include "sampler/fx/dsp/Oversampler.h"
#include "sampler/fx/dsp/VUMeterBank.h"

/**
    The layer's look-ahead limiter: input gain, optional oversampling, LookaheadLimiter, and the
    output normalised so that the limit maps to full scale, times the output gain. It switches
    itself, at once. Meters: inputs (outputs 0, 1; clips 4, 5), outputs (2, 3; clips 6, 7) and the
    attenuation (reversed, output 8). Needs two channels.
    Parameters: 0 on, 1 input gain, 2 output gain, 3 oversampling factor, 4 limit, 5 attack (ms),
    6 release (ms), 7 ASC on, 8 ASC control; the unit writes 9, the samples the ASC light has left.
*/
class QLLimiter : public QLSamplerProcessor
{
public:
    enum
    {
        onIndex = 0, inIndex, outIndex, oversamplingIndex, limitIndex, attackIndex, releaseIndex, ascIndex,
        ascControlIndex, ascLightIndex, numLimiterParameters
    };

    QLLimiter();

    void prepare (double sampleRate, int blockSize) override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, void* playContext) override;
    void reset() override {}
    void parametersChanged (int) override  { dirty = true; }

    const LookaheadLimiter& getLimiter() const noexcept  { return limiter; }

private:
    void applySampleRate();
    void updateParameters();

    LookaheadLimiter limiter;
    Oversampler oversamplers[2];
    VUMeterBank meters;
    float lastAttack = -1.0f, lastLimit = -1.0f;
    bool lastAsc = true;
    int lastFactor = -1;
    unsigned int ascLight = 0;
    int meterHold = -1;
    bool dirty = true;
};
