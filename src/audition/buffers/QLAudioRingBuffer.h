#pragma once

#include "QLJuce.h"

/** A lock-free first-in first-out ring of float audio with a fixed channel count and capacity.
    One writer thread and one reader thread may use it at the same time: they share only the
    counters of the underlying juce::AbstractFifo. As with any such ring, at most capacity - 1
    frames can be waiting. The decoders keep their read-ahead in one; the recording pipeline passes
    its blocks from the audio thread to its writer through them. */
class QLAudioRingBuffer
{
public:
    /** Channels must be at least 1 (an assertion; 0 is taken as 1 so nothing indexes an empty buffer). */
    QLAudioRingBuffer (int numChannels, int capacityFrames);

    /** Copies source channel c into ring channel c for every ring channel below numSourceChannels
        (-1: every ring channel has a source) and silence into the rest. Writes nothing and returns
        false when fewer than numFrames frames are free. */
    bool writeChannels (const float* const* source, int numFrames, int numSourceChannels = -1);

    /** Copies channels 0 .. min(buffer, ring) - 1 from the start of the buffer; a buffer marked
        clear writes silence. Ring channels beyond the buffer's count are not written. */
    bool write (const juce::AudioBuffer<float>& buffer, int numFrames);

    /** Takes numFrames frames of getNumChannels() interleaved samples each. */
    bool writeInterleaved (const float* interleaved, int numFrames);

    /** False when nothing is waiting (the destination is left untouched). Otherwise reads up to
        numFrames frames; a mono ring fills every destination channel, otherwise channel c goes to
        channel c, and destination channels beyond the ring's count are cleared. */
    bool read (float* const* destination, int numFrames, int numDestinationChannels);

    /** Empties the ring and clears its audio. Only while neither side is using it. */
    void reset();

    int getNumReady() const noexcept    { return fifo.getNumReady(); }
    int getFreeSpace() const noexcept   { return fifo.getFreeSpace(); }
    int getNumChannels() const noexcept { return buffer.getNumChannels(); }
    int getCapacity() const noexcept    { return fifo.getTotalSize(); }

private:
    juce::AbstractFifo fifo;
    juce::AudioBuffer<float> buffer;

    JUCE_DECLARE_NON_COPYABLE (QLAudioRingBuffer)
};
