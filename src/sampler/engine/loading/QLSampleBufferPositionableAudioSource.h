#pragma once

#include "QLJuce.h"

#include <memory>

/** A positionable source over a shared in-memory buffer: plays it from the read position into
    the channels both have (further destination channels stay silent), silence past its end. The
    looping flag is kept and reported only; playback never wraps. Used by the decoder over
    in-memory sounds. */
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
    bool isLooping() const override  { return looping; }
    void setLooping (bool shouldLoop) override  { looping = shouldLoop; }

private:
    std::shared_ptr<juce::AudioBuffer<float>> buffer;
    juce::int64 position = 0;
    bool looping = false;
};
