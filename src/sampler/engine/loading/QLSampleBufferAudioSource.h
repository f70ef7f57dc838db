#pragma once

#include "QLJuce.h"

/**
    Plays a buffer it does not own from the start: each block is cleared, then as much of the
    buffer as remains is copied in for every channel both have, and the position moves on by what
    was copied (silence past the end). `prepareToPlay` starts again at the beginning. The envelope
    extractor pulls a whole sound through it.
*/
class QLSampleBufferAudioSource : public juce::AudioSource
{
public:
    explicit QLSampleBufferAudioSource (const juce::AudioBuffer<float>* buffer) : buffer (buffer) {}

    void prepareToPlay (int, double) override  { position = 0; }
    void releaseResources() override {}
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    juce::int64 getPosition() const noexcept  { return position; }

private:
    const juce::AudioBuffer<float>* buffer = nullptr;
    juce::int64 position = 0;
};
