#pragma once

#include "sampler/engine/effectbase/QLSamplerProcessor.h"

/**
    The shuffler ping-pong: a sine swings the level between the channels, each channel dipping by
    up to the depth while the other stays at full level. Parameters are read every sample; the
    phase stays within one turn. Channels 0 and 1.
    Parameters: 0 on, 1 rate (Hz), 2 depth (%).
*/
class QLPingPong : public QLSamplerProcessor
{
public:
    enum { onIndex = 0, rateIndex, depthIndex, numPingPongParameters };

    QLPingPong();

    void prepare (double, int) override  { phase = 0.0f; }
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, void* playContext) override;
    void reset() override {}
    void processUnit (juce::AudioBuffer<float>& buffer) override;

    float getPhase() const noexcept  { return phase; }

private:
    float phase = 0.0f;
};
