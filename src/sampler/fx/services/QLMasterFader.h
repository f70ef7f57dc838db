#pragma once

#include "sampler/engine/services/QLSamplerProcessor.h"

/**
    The last unit of every layer's chain: parameter 0 its on switch, parameter 1 its level
    control, applied as the gain samplerGainCurve (level). It starts at the level
    samplerGainCurveInverse (1), unity. A gain change ramps across one block.
*/
class QLMasterFader : public QLSamplerProcessor
{
public:
    enum { onIndex = 0, levelIndex = 1, numFaderParameters = 2 };

    QLMasterFader();

    void prepare (double sampleRate, int blockSize) override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, void* playContext) override;
    void reset() override;
    void processUnit (juce::AudioBuffer<float>& buffer) override;

    float getGain() const noexcept;

private:
    float lastGain = 1.0f;
};
