#pragma once

#include "sampler/engine/effectbase/QLSamplerProcessor.h"

/**
    The layer's phaser: four first-order all-pass stages with feedback, swept between two
    frequencies (in either order) by a parabolic-sine oscillator, added to the dry signal. Every
    parameter is read at the start of each block. Up to 8 channels are phased; further channels
    pass unchanged.
    Parameters: 0 on, 1 rate, 2 and 3 the ends of the sweep (Hz), 4 feedback and 5 wet level
    (dB-like: gain = 2^(value / 6)).
*/
class QLPhaser : public QLSamplerProcessor
{
public:
    enum { onIndex = 0, rateIndex, minIndex, maxIndex, feedbackIndex, wetIndex, numPhaserParameters };
    static constexpr int maxChannels = 8;

    QLPhaser();

    void prepare (double sampleRate, int blockSize) override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, void* playContext) override;
    void reset() override {}
    void processUnit (juce::AudioBuffer<float>& buffer) override;

private:
    struct Channel
    {
        float x[4] {}, y[4] {};
        float phase = 0.0f;
    };

    Channel channels[maxChannels];
};
