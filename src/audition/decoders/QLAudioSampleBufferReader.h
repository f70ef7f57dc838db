#pragma once

#include "audition/decoders/REXReader.h"

#include <memory>

/** The decoder over a sound already in memory (a shared float buffer at a given rate), used by
    the conversion engine for rendered or recorded sounds. It delivers like the REX reader, from a
    QLSampleBufferPositionableAudioSource; it is created open, so open itself is the base's. A
    mono sound is spread over every channel it is asked for, so it plays on both sides. */
class QLAudioSampleBufferReader : public REXReader
{
public:
    QLAudioSampleBufferReader (std::shared_ptr<juce::AudioBuffer<float>> buffer, int rate);

    juce::String open (const juce::String& path) override  { return QLAudioProcessorImpl::open (path); }
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

private:
    bool mono = false;
};
