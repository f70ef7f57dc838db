#pragma once

#include "QLJuce.h"

#include <memory>

/** A positionable source over a shared in-memory buffer: plays it from the read position,
    silence past its end. Used by the decoder over in-memory sounds and by the sampler. */
class QLSampleBufferPositionableAudioSource : public juce::PositionableAudioSource
{
public:
    explicit QLSampleBufferPositionableAudioSource (std::shared_ptr<juce::AudioBuffer<float>> buffer);

    void prepareToPlay (int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;
    void setNextReadPosition (juce::int64 frame) override;
    juce::int64 getNextReadPosition() const override  { return position; }
    juce::int64 getTotalLength() const override;
    bool isLooping() const override  { return false; }

private:
    std::shared_ptr<juce::AudioBuffer<float>> buffer;
    juce::int64 position = 0;
};
