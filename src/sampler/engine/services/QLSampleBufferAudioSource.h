#pragma once

#include "QLJuce.h"

/**
    Plays a buffer it does not own from a 64-bit read position: each block is cleared, then as
    much of the buffer as remains is copied in for every channel both have (silence past the end).
    The position moves on only while the advance flag is set, so a caller can read the same stretch
    again or walk through the whole sound (the envelope extractor does the latter).
*/
class QLSampleBufferAudioSource : public juce::AudioSource
{
public:
    explicit QLSampleBufferAudioSource (const juce::AudioBuffer<float>& buffer) : buffer (buffer) {}

    void prepareToPlay (int, double) override  { position = 0; }
    void releaseResources() override {}
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    void setAdvancing (bool shouldAdvance) noexcept  { advance = shouldAdvance; }
    bool isAdvancing() const noexcept                { return advance; }
    void setReadPosition (juce::int64 frame) noexcept  { position = frame; }
    juce::int64 getReadPosition() const noexcept       { return position; }

private:
    const juce::AudioBuffer<float>& buffer;
    juce::int64 position = 0;
    bool advance = false;
};
