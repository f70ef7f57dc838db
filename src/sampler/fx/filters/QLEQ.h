#pragma once

#include "sampler/engine/effectbase/QLSamplerProcessor.h"

/**
    The layer's three-band equaliser: two one-pole low-passes split each channel at two crossovers
    (given in either order) into low, mid and high bands, each with its own gain in dB, followed by
    an output gain. Gains and coefficients are taken at the start of every block. Up to 8 channels
    are equalised; further channels pass unchanged.
    Parameters: 0 on, 1 input gain (linear), 2 low (dB), 3 first crossover (Hz), 4 mid (dB),
    5 second crossover (Hz), 6 high (dB), 7 output (dB).
*/
class QLEQ : public QLSamplerProcessor
{
public:
    enum
    {
        onIndex = 0, levelInIndex, lowIndex, freqLowIndex, midIndex, freqHighIndex, highIndex, outputIndex,
        numEQParameters
    };
    static constexpr int maxChannels = 8;

    QLEQ();

    void prepare (double, int) override  { reset(); }
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, void* playContext) override;
    void reset() override;
    void processUnit (juce::AudioBuffer<float>& buffer) override;

private:
    struct Channel
    {
        float low = 0.0f, high = 0.0f;
    };

    Channel channels[maxChannels];
};
