#pragma once

#include "sampler/engine/services/QLSamplerProcessor.h"

/**
    The layer-wide unit of a sampler layer's effect chain: it stores the layer_* parameters and
    the LFO switches "lfoone_on" and "lfotwo_on" that the block processing reads directly, and
    meters the layer's level (peak of channels 0 and 1 in meter outputs 0 and 1). It has no on
    switch of its own and always processes; the signal passes unchanged.
*/
class QLSoundParams : public QLSamplerProcessor
{
public:
    /** Indices 0..97; the chain registers 96 of them (2 and 9 are spare). */
    static constexpr int numSoundParameters = 98;

    QLSoundParams();

    void prepare (double, int) override {}
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, void* playContext) override;
    void reset() override;
};
