#pragma once

#include "metadata/writerbase/AudioWriter.h"

/**
    Writes blocks straight through one or more juce::AudioFormatWriters on the caller's thread.
    With one writer it gets every channel; with several (split mono files) writer k gets channel k
    of each block and silence once the block has no channel k. The recorder's writer thread owns
    one for the main file; every call is serialised on one lock.
*/
class PCMAudioWriter : public AudioWriter
{
public:
    PCMAudioWriter() = default;
    ~PCMAudioWriter() override;

    /** Takes ownership; the same writer twice is kept once, null is ignored. */
    void addWriter (juce::AudioFormatWriter* writer);
    bool hasWriters() const;

    void prepareToWrite (int blockSize) override;
    void finishWriting() override;
    int write (const juce::AudioBuffer<float>& buffer, int frames, int start) override;

    int getFramesWritten() const noexcept  { return framesWritten; }

private:
    juce::OwnedArray<juce::AudioFormatWriter> writers;
    juce::CriticalSection lock;
    juce::OwnedArray<juce::AudioBuffer<float>> channelScratch;
    int framesWritten = 0;

    JUCE_DECLARE_NON_COPYABLE (PCMAudioWriter)
};
