#pragma once

#include "sampler/engine/effectbase/QLSamplerProcessor.h"

/**
    The layer's soft saturator: a memoryless waveshaper (1 + k) x / (1 + k |x|) on every channel,
    the input first clamped to -1 .. 1, with k = 2a / (1 - a) for an amount a of at most 0.999.
    Amount 0 is the identity inside -1 .. 1; near 100 the curve approaches a square wave. Runs
    through the base's click-free switch.

    Parameters: 0 on, 1 amount (percent), taken through a linear ramp once per block.
*/
class QLSaturator : public QLSamplerProcessor
{
public:
    enum { onIndex = 0, amountIndex, numSaturatorParameters };

    QLSaturator();

    void prepare (double sampleRate, int blockSize) override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, void* playContext) override;
    void reset() override {}
    void parametersChanged (int index) override;
    void processUnit (juce::AudioBuffer<float>& buffer) override;

    /** The curve's k for an amount in percent (100 counts as 99.9). */
    static float shapeFor (float amountPercent) noexcept;

private:
    juce::LinearSmoothedValue<float> amount;
};
