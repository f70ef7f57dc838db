#pragma once

#include "sampler/engine/effectbase/QLSamplerProcessor.h"

/**
    The last unit of every layer's chain, its volume fader: parameter 0 the on switch, parameter 1
    the fader position, heard as samplerGainCurve (position) and reached through a 1 ms linear ramp.
    It starts at samplerGainCurveInverse (1), unity.
*/
class QLMasterFader : public QLSamplerProcessor
{
public:
    enum { onIndex = 0, levelIndex = 1, numFaderParameters = 2 };

    QLMasterFader();

    void prepare (double sampleRate, int blockSize) override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, void* playContext) override;
    void reset() override {}
    void parametersChanged (int index) override;
    void processUnit (juce::AudioBuffer<float>& buffer) override;

    /** The gain the position asks for (the ramp's target). */
    float getGain() const noexcept          { return ramp.getTargetValue(); }
    /** The gain the ramp has reached. */
    float getCurrentGain() const noexcept   { return ramp.getCurrentValue(); }
    bool isRamping() const noexcept         { return ramp.isSmoothing(); }

private:
    float positionGain() const noexcept;

    juce::LinearSmoothedValue<float> ramp;
};
