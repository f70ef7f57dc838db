#pragma once

#include "sampler/engine/effectbase/QLSamplerProcessor.h"
#include "sampler/fx/dsp/VUMeterBank.h"

/**
    The first unit of every layer's chain: it holds the layer's own parameters (the layer_* ids and
    the envelope, LFO and timed-envelope switches, 98 slots of which the chain binds 96) that the
    voices read, and meters the layer: the peaks of channels 0 and 1 on outputs 4 and 5, their clip
    lights on 8 and 9. It never changes the block and ignores its on switch.
*/
class QLSoundParams : public QLSamplerProcessor
{
public:
    static constexpr int numSoundParameters = 98;
    static constexpr int numSoundMeterOutputs = 12;
    enum { leftLevelOutput = 4, rightLevelOutput = 5, leftClipOutput = 8, rightClipOutput = 9 };
    enum { reverseIndex = 30 };

    QLSoundParams();

    /** The value each slot holds until the chain or a preset writes it. */
    static float getDefaultValue (int index) noexcept;

    void prepare (double sampleRate, int blockSize) override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, void* playContext) override;
    void reset() override {}
    void parametersChanged (int index) override;

private:
    VUMeterBank meters;
};
