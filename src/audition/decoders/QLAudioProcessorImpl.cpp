/*
 * Moves decoded frames from a decoder's ring to the caller and keeps the position, loop and end
 * state up to date. Derived classes set the sound's properties, create the ring through createRing
 * and fill it; prepare then sizes the work buffers and clears the end flags before the first
 * block. Delivery takes what is ready, pads the rest with silence, and treats an empty ring as an
 * underrun or, after the end of stream, as the finish.
 */
#include "audition/decoders/QLAudioProcessorImpl.h"

#include "audition/buffers/QLAudioRingBuffer.h"

#include <stdexcept>

namespace
{
std::atomic<int> qlDecoderUnderruns { 0 };
constexpr int qlLoggedUnderruns = 99;
constexpr int qlWidestChainChannels = 25;   // the monitor matrix's legs
}

QLAudioProcessorImpl::~QLAudioProcessorImpl() = default;

juce::String QLAudioProcessorImpl::open (const juce::String&)
{
    jassertfalse;
    return "not implemented";
}

int QLAudioProcessorImpl::getNumReady()
{
    if (numChannels == 0 || ring == nullptr)
        return 0;
    return ring->getNumReady();
}

int QLAudioProcessorImpl::getUnderrunCount() noexcept
{
    return qlDecoderUnderruns.load();
}

void QLAudioProcessorImpl::createRing (juce::int64 soundFrames)
{
    if (numChannels == 0)
        throw std::runtime_error ("bad audio file");
    // The smallest of three limits wins. 128 channels get 67,108,864 / 128 = 524,288 frames, while
    // a sound of 1000 frames gets the minimum of 16,384. The extra frame is there because a ring
    // holds one frame less than its capacity.
    const auto frames = juce::jmin ((juce::int64) ringFrames, ringBudgetSamples / (juce::int64) numChannels,
                                    juce::jmax ((juce::int64) minRingFrames, soundFrames + 1));
    ring = std::make_unique<QLAudioRingBuffer> ((int) numChannels, (int) frames);
}

void QLAudioProcessorImpl::prepare (int blockSize)
{
    scratchCapacity = 2 * (juce::int64) juce::jmax (1, blockSize);
    scratch.allocate ((size_t) (scratchCapacity * std::max<juce::int64> (1, numChannels)), true);
    // Delivery may be asked for more channels than the sound has (a mono file into a stereo
    // chain): room for the widest chain is made here, so the audio thread never allocates.
    temporary.setSize (juce::jmax (qlWidestChainChannels, (int) numChannels), (int) scratchCapacity, false, true, false);
    // Narrows the visible size but keeps the larger allocation, because the last argument avoids
    // reallocating.
    temporary.setSize ((int) std::max<juce::uint32> (1, numChannels), (int) scratchCapacity, false, true, true);

    remaining = endFrame.load() - readPosition.load();
    deliveredCount = 0;
    finished = false;
    endOfStream = false;
}

void QLAudioProcessorImpl::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    auto* buffer = info.buffer;
    const int blockSize = info.numSamples;

    if (blockSize > scratchCapacity)
    {
        // Only the first oversized block allocates; the chain prepares with its real block size.
        scratchCapacity = 2 * (juce::int64) blockSize;
        scratch.allocate ((size_t) (scratchCapacity * std::max<juce::int64> (1, numChannels)), true);
    }

    if (finished)
    {
        buffer->clear (info.startSample, blockSize);
        return;
    }

    const int ready = getNumReady();
    int n = juce::jmin (blockSize, ready);
    deliveredCount += n;
    remaining = endFrame.load() - readPosition.load();
    if (remaining < 0)
        n = 0;

    // Cleared before the copy, so a short read leaves silence behind the n frames.
    buffer->clear (info.startSample, blockSize);

    if (n > 0 && ring != nullptr)
    {
        const int outChannels = buffer->getNumChannels();
        if (info.startSample == 0)
        {
            // A block from the buffer's start takes the ring's frames directly.
            ring->read (buffer->getArrayOfWritePointers(), n, outChannels);
        }
        else
        {
            temporary.setSize (juce::jmax (1, outChannels), n, false, false, true);
            ring->read (temporary.getArrayOfWritePointers(), n, outChannels);

            for (int c = 0; c < outChannels; ++c)
                buffer->copyFrom (c, info.startSample, temporary, c, 0, n);
        }

        auto position = readPosition.load() + n;
        framesDelivered += n;

        // With end 1000 and loop start 200, a position of 990 plus 20 frames gives 1010 and wraps
        // to 210. This moves the counter alone; the samples come in the order fill queued them.
        if (looping && position > endFrame.load())
        {
            wrapped = true;
            position = loopStartFrame.load() + (position - endFrame.load());
        }
        readPosition = position;
    }

    // ready was taken before the read, so the block that drains the ring does not finish the
    // sound; the next one, finding it empty, does.
    if (ready == 0)
    {
        if (endOfStream)
        {
            finished = true;
        }
        else
        {
            const int count = ++qlDecoderUnderruns;
            if (count <= qlLoggedUnderruns)
                juce::Logger::writeToLog ("underrun?! - buffer not big enough");
        }
    }
}
