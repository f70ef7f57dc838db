/*
 * Moves float audio between a writing and a reading thread through a circular buffer. The fifo
 * holds positions and counts while the samples lie in buffer, so a transfer takes three steps: ask
 * the fifo for up to two index ranges, copy the samples there, then report the copy finished. The
 * write methods take a block whole or not at all and count an empty block as success; read may
 * deliver fewer frames than asked.
 */
#include "audition/buffers/QLAudioRingBuffer.h"

// The fifo and the buffer must have the same length, because fifo positions index the buffer
// directly. One slot stays free, so 2 is the smallest length that can hold a frame: a capacity of
// 0 or 1 becomes 2 and holds one.
QLAudioRingBuffer::QLAudioRingBuffer (int numChannels, int capacityFrames)
    : fifo (juce::jmax (2, capacityFrames)),
      buffer (juce::jmax (1, numChannels), juce::jmax (2, capacityFrames))
{
    jassert (numChannels >= 1);
    // Not cleared: only frames written are ever read, and clearing a ring of a million frames
    // per channel costs a decoder's opening more than its first blocks.
}

bool QLAudioRingBuffer::writeChannels (const float* const* source, int numFrames, int numSourceChannels)
{
    if (numFrames <= 0)
        return true;
    if (fifo.getFreeSpace() < numFrames)
        return false;

    const int channels = buffer.getNumChannels();
    const int fromSource = numSourceChannels < 0 ? channels : juce::jmin (numSourceChannels, channels);

    int start1, size1, start2, size2;
    // The second range is used when the block wraps past the end. With a length of 8, an empty
    // ring and the write position at 6, 5 frames give start1 6, size1 2, start2 0, size2 3.
    fifo.prepareToWrite (numFrames, start1, size1, start2, size2);

    for (int c = 0; c < channels; ++c)
    {
        if (c < fromSource && source[c] != nullptr)
        {
            if (size1 > 0) buffer.copyFrom (c, start1, source[c], size1);
            if (size2 > 0) buffer.copyFrom (c, start2, source[c] + size1, size2);
        }
        else
        {
            if (size1 > 0) buffer.clear (c, start1, size1);
            if (size2 > 0) buffer.clear (c, start2, size2);
        }
    }

    // This makes the frames visible to the reader, so it must follow the copying; earlier, the
    // reader could take samples not yet written.
    fifo.finishedWrite (size1 + size2);
    return true;
}

bool QLAudioRingBuffer::write (const juce::AudioBuffer<float>& source, int numFrames)
{
    if (numFrames <= 0)
        return true;
    if (fifo.getFreeSpace() < numFrames)
        return false;

    const int channels = juce::jmin (source.getNumChannels(), buffer.getNumChannels());
    int start1, size1, start2, size2;
    fifo.prepareToWrite (numFrames, start1, size1, start2, size2);

    for (int c = 0; c < channels; ++c)
    {
        if (source.hasBeenCleared())
        {
            if (size1 > 0) buffer.clear (c, start1, size1);
            if (size2 > 0) buffer.clear (c, start2, size2);
        }
        else
        {
            if (size1 > 0) buffer.copyFrom (c, start1, source, c, 0, size1);
            if (size2 > 0) buffer.copyFrom (c, start2, source, c, size1, size2);
        }
    }

    fifo.finishedWrite (size1 + size2);
    return true;
}

bool QLAudioRingBuffer::writeInterleaved (const float* interleaved, int numFrames)
{
    if (numFrames <= 0)
        return true;
    if (fifo.getFreeSpace() < numFrames)
        return false;

    const int channels = buffer.getNumChannels();
    int start1, size1, start2, size2;
    fifo.prepareToWrite (numFrames, start1, size1, start2, size2);

    auto deinterleave = [&] (int ringStart, int count, const float* from)
    {
        for (int c = 0; c < channels; ++c)
        {
            auto* to = buffer.getWritePointer (c, ringStart);
            for (int i = 0; i < count; ++i)
                to[i] = from[i * channels + c];
        }
    };

    if (size1 > 0) deinterleave (start1, size1, interleaved);
    // The second range continues size1 frames into the source: with size1 2 and two channels that
    // is 4 samples in.
    if (size2 > 0) deinterleave (start2, size2, interleaved + (size_t) size1 * (size_t) channels);

    fifo.finishedWrite (size1 + size2);
    return true;
}

bool QLAudioRingBuffer::read (float* const* destination, int numFrames, int numDestinationChannels)
{
    const int ready = fifo.getNumReady();
    if (ready <= 0 || numFrames <= 0)
        return false;

    jassert (ready >= numFrames);   // a caller asks only for what is waiting
    // Without the assertion a short read still succeeds: with 100 frames ready and 128 asked for,
    // 100 are copied and the last 28 of the destination keep their old content.
    const int frames = juce::jmin (ready, numFrames);
    const int channels = buffer.getNumChannels();

    int start1, size1, start2, size2;
    fifo.prepareToRead (frames, start1, size1, start2, size2);

    for (int c = channels; c < numDestinationChannels; ++c)
        juce::FloatVectorOperations::clear (destination[c], frames);

    auto copyChannel = [&] (int ringChannel, float* to)
    {
        if (size1 > 0) juce::FloatVectorOperations::copy (to, buffer.getReadPointer (ringChannel, start1), size1);
        if (size2 > 0) juce::FloatVectorOperations::copy (to + size1, buffer.getReadPointer (ringChannel, start2), size2);
    };

    if (channels == 1 && numDestinationChannels > 1)
        for (int c = 0; c < numDestinationChannels; ++c)
            copyChannel (0, destination[c]);
    else
        for (int c = 0; c < juce::jmin (channels, numDestinationChannels); ++c)
            copyChannel (c, destination[c]);

    // Hands the space back to the writer, so the copying must be done by now. Ring channels the
    // destination had no room for are consumed too.
    fifo.finishedRead (size1 + size2);
    return true;
}

void QLAudioRingBuffer::reset()
{
    fifo.reset();
    buffer.clear();
}
