#pragma once

#include "metadata/services/AudioWriter.h"

#include <vector>

/**
    Hands blocks to the background thread "pcmwriterthread", which writes them through one
    juce::AudioFormatWriter per file, each with 65536 frames of buffer per channel, so that
    conversion speed does not wait on the disk. The conversion engine owns one per output.
    prepareToWrite starts the thread; write hands blocks over in pieces and sleeps while a buffer is full.
*/
class ThreadedPCMWriter : public AudioWriter
{
public:
    ThreadedPCMWriter();
    ~ThreadedPCMWriter() override;

    /** Takes ownership; null is ignored. */
    void addWriter (juce::AudioFormatWriter* writer);
    bool hasWriters() const noexcept  { return ! writers.isEmpty(); }

    void prepareToWrite (int blockSize) override;
    void finishWriting() override;
    int write (const juce::AudioBuffer<float>& buffer, int frames, int start) override;

    int getFramesWritten() const noexcept  { return framesWritten; }

    static constexpr int framesBuffered = 65536;

private:
    bool handOver (juce::AudioFormatWriter::ThreadedWriter& writer, const juce::AudioBuffer<float>& buffer,
                   int firstChannel, int numChannels, int start, int count);

    juce::TimeSliceThread thread { "pcmwriterthread" };
    juce::OwnedArray<juce::AudioFormatWriter::ThreadedWriter> writers;
    int framesWritten = 0;
    std::vector<const float*> channelPointers;

    JUCE_DECLARE_NON_COPYABLE (ThreadedPCMWriter)
};
