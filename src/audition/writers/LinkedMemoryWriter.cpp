/*
 * Copies each incoming block into a list in write order, so a write never moves earlier audio, and
 * allocates the full length only when the blocks are joined.
 */
#include "audition/writers/LinkedMemoryWriter.h"

#include "audition/writers/QLWriterCount.h"

int LinkedMemoryWriter::write (const juce::AudioBuffer<float>& buffer, int frames, int start)
{
    const int count = qlWriterFrameCount (buffer, frames, start, true);
    if (count <= 0)
        return count;

    auto block = std::make_shared<juce::AudioBuffer<float>> (buffer.getNumChannels(), count);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        block->copyFrom (c, 0, buffer, c, start, count);
    // A forward_list has no push_back; the returned iterator marks the new last block, which keeps
    // appending constant-time.
    tail = blocks.insert_after (tail, std::move (block));
    return count;
}

std::shared_ptr<juce::AudioBuffer<float>> LinkedMemoryWriter::getJoinedBuffer() const
{
    if (blocks.empty())
        return {};

    int total = 0;
    for (const auto& b : blocks)
        total += b->getNumSamples();

    const int channels = blocks.front()->getNumChannels();
    auto joined = std::make_shared<juce::AudioBuffer<float>> (channels, total);
    // New buffers hold undefined samples, and channels missing from a later block are never copied
    // over.
    joined->clear();
    int at = 0;
    for (const auto& b : blocks)
    {
        for (int c = 0; c < juce::jmin (channels, b->getNumChannels()); ++c)
            joined->copyFrom (c, at, *b, c, 0, b->getNumSamples());
        at += b->getNumSamples();
    }
    return joined;
}
