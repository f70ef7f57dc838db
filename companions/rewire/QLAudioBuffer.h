#pragma once

#include "QLJuce.h"

#include "platform/rewire/QLReWireRecords.h"

/**
    The device's multi-channel float ring: one producer (the link thread writes received blocks)
    and one consumer (the host's audio thread reads them), over a juce::AbstractFifo of frame
    positions, so neither side locks. Allocated once; nothing grows at run time.
*/
class QLAudioBuffer
{
public:
    QLAudioBuffer (int numChannels, int numFrames);

    /** Stores n frames of c channels, all or nothing; false (nothing stored) when fewer than n
        frames are free. Producer side. */
    bool write (const float* const* source, int numFrames, int numChannels);

    /** Copies up to n frames into the start of the buffer of every requested channel; false
        when nothing is stored. Consumer side. */
    bool read (const qlrewire::DriveAudioInput& input, int numFrames);

    /** Drops everything stored by moving the read position up to the write position: the one
        reset that the consumer can make while the producer writes. Consumer side. */
    void discardStored();

    /** Empties the fifo and zeroes the samples; only while neither side runs. */
    void clear();

    int getNumReady() const noexcept  { return fifo.getNumReady(); }
    int getFreeSpace() const noexcept { return fifo.getFreeSpace(); }
    int getNumChannels() const noexcept  { return samples.getNumChannels(); }

private:
    juce::AbstractFifo fifo;
    juce::AudioBuffer<float> samples;

    JUCE_DECLARE_NON_COPYABLE (QLAudioBuffer)
};
