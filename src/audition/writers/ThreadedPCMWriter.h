#pragma once

#include "platform/files/QLCheckedFileOutputStream.h"
#include "metadata/writerbase/AudioWriter.h"

#include <memory>

#include <vector>

/**
    Hands blocks to the background thread "pcmwriterthread", which writes them through one
    juce::AudioFormatWriter per file, each behind a buffer of 65536 frames per channel, so that
    conversion speed does not wait on the disk. A block is converted into the format writer's
    samples by the program's one rule (QLSampleConversion: the same 2^(bits-1) scale as the
    decoders', rounded to the nearest step and clipped), so a sound written at the depth it was
    read at keeps every sample; for integers of fewer than 32 bits the thread converts them just
    before it encodes them, so that the producer's share is a copy. The conversion engine owns
    one per output.
    prepareToWrite starts the thread; write hands blocks over in pieces and waits while a buffer
    is full; finishWriting stops the thread, and close (or destruction) writes what is still
    buffered and closes the files. A format writer that fails, or a stream whose status records a
    failure, makes the following writes take nothing and close report it.

    Made to write on the calling thread, it keeps the same buffers and conversion but starts no
    thread: each write encodes and writes what has piled up once an eighth of the buffer is
    ready, and destruction writes the rest. That suits a caller whose threads already keep every
    processor busy, where a thread per file would only take turns with them.

    The hand-over is paced for throughput, not latency: a buffer that the thread found empty is
    only woken once a quarter of it is filled (or the producer waits for room), so the two
    threads meet a few times per buffer rather than once per block. The thread writes what is
    buffered an eighth of the buffer at a time and gives each eighth back as it is written, so the
    producer never waits for a whole buffer to reach the file.
*/
class ThreadedPCMWriter : public AudioWriter
{
public:
    explicit ThreadedPCMWriter (bool writeOnCallingThread = false);
    ~ThreadedPCMWriter() override;

    bool writesOnCallingThread() const noexcept  { return onCallingThread; }

    /** Takes ownership; null is ignored. With the path of the file the writer writes, the
        thread starts the disk writes of what it wrote every few megabytes, so that syncing the
        finished file does not wait for all of it at once. */
    void addWriter (juce::AudioFormatWriter* writer, const juce::String& filePath = {},
                    std::shared_ptr<QLWriteStatus> status = {});
    bool hasWriters() const noexcept  { return ! files.isEmpty(); }

    void prepareToWrite (int blockSize) override;
    void finishWriting() override;
    /** Takes nothing (returns 0) once a file has failed. */
    int write (const juce::AudioBuffer<float>& buffer, int frames, int start) override;
    /** Writes what is buffered, completes and closes every file; the first failure of a format
        writer or of a file's stream (the status given with it), or empty. */
    juce::String close() override;
    /** Integers reach a 32-bit integer file unchanged; other files get them as floats. */
    int writeIntegers (const int* const* channels, int numChannels, int frames, int start) override;

    int getFramesWritten() const noexcept  { return framesWritten; }

    static constexpr int framesBuffered = 65536;

private:
    class BufferedFile;

    bool handOver (BufferedFile& file, const juce::AudioBuffer<float>& buffer, int firstChannel, int numChannels,
                   int start, int count);
    template <typename Sample, typename ChannelAt>
    bool handOver (BufferedFile& file, std::vector<const Sample*>& pointers, int numChannels, int count, ChannelAt channelAt);

    const bool onCallingThread;
    juce::TimeSliceThread thread { "pcmwriterthread" };
    juce::WaitableEvent roomMade;
    juce::OwnedArray<BufferedFile> files;
    std::vector<std::shared_ptr<QLWriteStatus>> statuses;
    int framesWritten = 0;
    std::vector<const float*> channelPointers;
    std::vector<const int*> integerPointers;

    JUCE_DECLARE_NON_COPYABLE (ThreadedPCMWriter)
};
