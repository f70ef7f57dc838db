/*
 * Passes float blocks through a ring whose channels share one pair of positions: write and read
 * each take up to two regions from the fifo, copy, and only then advance their position, so the
 * other side never meets half-copied frames.
 */
#include "rewire/QLAudioBuffer.h"

#include <cstring>

// An AbstractFifo keeps one slot free, so a ring of numFrames stores at most numFrames - 1 frames.
QLAudioBuffer::QLAudioBuffer (int numChannels, int numFrames)
    : fifo (juce::jmax (1, numFrames)),
      samples (juce::jmax (0, numChannels), juce::jmax (1, numFrames))
{
    jassert (numChannels >= 0 && numFrames >= 0);
    samples.clear();
}

bool QLAudioBuffer::write (const float* const* source, int numFrames, int numChannels)
{
    jassert (numChannels <= samples.getNumChannels());
    numChannels = juce::jmin (numChannels, samples.getNumChannels());
    if (numFrames <= 0)
        return true;

    // A block that passes the ring's end is split: with 8 frames, an empty ring and write position
    // 6, five frames become 2 at index 6 and 3 at index 0.
    int start1, size1, start2, size2;
    fifo.prepareToWrite (numFrames, start1, size1, start2, size2);
    if (size1 + size2 < numFrames)
        return false;

    for (int c = numChannels - 1; c >= 0; --c)
    {
        samples.copyFrom (c, start1, source[c], size1);
        if (size2 > 0)
            samples.copyFrom (c, start2, source[c] + size1, size2);
    }
    fifo.finishedWrite (numFrames);
    return true;
}

bool QLAudioBuffer::read (const qlrewire::DriveAudioInput& input, int numFrames)
{
    int start1, size1, start2, size2;
    fifo.prepareToRead (numFrames, start1, size1, start2, size2);
    if (size1 <= 0)
        return false;

    for (int c = samples.getNumChannels() - 1; c >= 0; --c)
    {
        if (c >= qlrewire::maxAudioChannels || ! qlrewire::isBitSet (input.requestedChannelBits, c))
            continue;
        float* destination = input.audioBuffers[c];
        if (destination == nullptr)
            continue;
        std::memcpy (destination, samples.getReadPointer (c, start1), sizeof (float) * (size_t) size1);
        if (size2 > 0)
            std::memcpy (destination + size1, samples.getReadPointer (c, start2), sizeof (float) * (size_t) size2);
    }
    // Frames of channels that were not requested are used up too, as the read position is common
    // to all channels.
    fifo.finishedRead (size1 + size2);
    return true;
}

void QLAudioBuffer::discardStored()
{
    fifo.finishedRead (fifo.getNumReady());
}

void QLAudioBuffer::clear()
{
    fifo.reset();
    if (! samples.hasBeenCleared())
        samples.clear();
}
