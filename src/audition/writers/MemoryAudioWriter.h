#pragma once

#include "metadata/writerbase/AudioWriter.h"

#include <memory>

/**
    Copies blocks into one audio buffer allocated beforehand; what does not fit is dropped, and
    finishWriting shortens the buffer to what arrived. The conversion engine uses it for targets
    in memory and keeps the buffer through getBuffer. One thread only.
*/
class MemoryAudioWriter : public AudioWriter
{
public:
    void allocate (int channels, int frames);
    std::shared_ptr<juce::AudioBuffer<float>> getBuffer() const  { return target; }

    void prepareToWrite (int blockSize) override;
    void finishWriting() override;
    int write (const juce::AudioBuffer<float>& buffer, int frames, int start) override;
    /** Names the failure when frames were dropped for want of room. */
    juce::String close() override;

private:
    std::shared_ptr<juce::AudioBuffer<float>> target;
    int framesWritten = 0;
    juce::int64 framesDropped = 0;
};
