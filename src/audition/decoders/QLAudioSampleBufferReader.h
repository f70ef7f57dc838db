#pragma once

#include "audition/decoders/QLAudioProcessorImpl.h"

#include <memory>

class QLSampleBufferPositionableAudioSource;

/** The decoder over a sound already in memory (a shared float buffer at a given rate), used by
    the conversion engine for rendered or recorded sounds. Nothing is decoded ahead: fill does
    nothing and delivery renders straight from the buffer. */
class QLAudioSampleBufferReader : public QLAudioProcessorImpl
{
public:
    QLAudioSampleBufferReader (std::shared_ptr<juce::AudioBuffer<float>> buffer, int rate);
    ~QLAudioSampleBufferReader() override;

    int getNumReady() override;
    bool fill (int) override  { return true; }
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;
    bool seek (juce::int64 frame, bool decoderOnly) override;

private:
    std::unique_ptr<QLSampleBufferPositionableAudioSource> source;
};
