/*
 * Keeps one growing byte vector per channel and adds a highest/lowest pair to it for each buffer
 * that arrives, so the buffer length chosen by the feeder sets the time resolution. Readers see
 * the pairs behind the header, either in place or as copies that are reduced on the way out.
 * Building from a path drives the same feeding method from a chain of decoders. The instance
 * methods share the blocks under one lock, while the reduction is static and touches only its
 * input.
 */
#include "waveform/builder/QLWaveformBuilder.h"

#include "audition/decoders/QTAudioProcessor.h"
#include "audition/decoders/QTManager.h"
#include "foundation/files/FileNameHelpers.h"
#include "transfer/conversion/QLFinalAudioSource.h"
#include "transfer/conversion/SplitAudioSource.h"
#include "waveform/cache/QLOverviewSample.h"

#include <algorithm>

namespace
{
// Seven little-endian int32 values that lead every channel block inside the builder.
const juce::int32 builderHeaderWords[] = { 1, 24, 1, 256, 8, 1, 0 };

// Seven words of four bytes make 28, which must stay equal to headerSize: the accessors skip that
// many bytes without looking at them.
std::vector<juce::int8> makeBuilderChannelBlock()
{
    // A vector grows geometrically, so a long build does not reallocate for every pair.
    std::vector<juce::int8> block;
    for (auto word : builderHeaderWords)
    {
        const auto le = juce::ByteOrder::swapIfBigEndian ((juce::uint32) word);
        const auto* bytes = reinterpret_cast<const juce::int8*> (&le);
        block.insert (block.end(), bytes, bytes + sizeof (le));
    }
    return block;
}

constexpr int wholeFileBlockFrames = 2048;
// Serves both as the byte size above which a block is reduced and as the approximate number of
// windows it is reduced to.
constexpr float reducedPairTarget = 8000.0f;
}

void QLWaveformBuilder::clear()
{
    const juce::ScopedLock sl (lock);
    blocks.clear();
}

void QLWaveformBuilder::processBlock (const juce::AudioBuffer<float>& buffer)
{
    const juce::ScopedLock sl (lock);
    const int numSamples = buffer.getNumSamples();

    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        // A channel first met in a later buffer starts with that buffer's pair; nothing is filled
        // in for earlier ones.
        while ((int) blocks.size() <= c)
            blocks.push_back (makeBuilderChannelBlock());

        float lowest = 0.0f, highest = 0.0f;
        if (! buffer.hasBeenCleared() && numSamples > 0)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax (buffer.getReadPointer (c), numSamples);
            lowest = range.getStart();
            highest = range.getEnd();
        }

        auto& block = blocks[(size_t) c];
        // Highest goes first, then lowest; readers depend on this order. After three buffers a
        // channel holds 28 + 6 bytes and reports a size of 6.
        block.push_back (QLOverviewSample::toByte (highest));
        block.push_back (QLOverviewSample::toByte (lowest));
    }
}

int QLWaveformBuilder::getNumChannels() const
{
    const juce::ScopedLock sl (lock);
    return (int) blocks.size();
}

int QLWaveformBuilder::getChannelDataSize (int channel) const
{
    const juce::ScopedLock sl (lock);
    if (! juce::isPositiveAndBelow (channel, (int) blocks.size()))
        return 0;
    return (int) blocks[(size_t) channel].size() - headerSize;
}

// The lock is released on return, and a later processBlock or clear can move or free the bytes, so
// hold getLock() for as long as the pointer is read while another thread may feed the builder.
const juce::int8* QLWaveformBuilder::getChannelData (int channel) const
{
    const juce::ScopedLock sl (lock);
    if (! juce::isPositiveAndBelow (channel, (int) blocks.size()))
    {
        jassertfalse;
        return nullptr;
    }
    return blocks[(size_t) channel].data() + headerSize;
}

QLWaveformBuilder::Blocks QLWaveformBuilder::getChannelBlocks() const
{
    const juce::ScopedLock sl (lock);
    Blocks copies;
    // Both accessors take the lock again here, which works because it is re-entrant.
    for (int c = 0; c < (int) blocks.size(); ++c)
        copies.add (Block (new juce::MemoryBlock (getChannelData (c), (size_t) getChannelDataSize (c))));
    return reduceBlocks (copies);
}

QLWaveformBuilder::Blocks QLWaveformBuilder::reduceBlocks (const Blocks& input)
{
    Blocks result;
    for (const auto& block : input)
    {
        if (block == nullptr)
        {
            result.add (block);
            continue;
        }

        const size_t size = block->getSize();
        const float ratio = (float) size / reducedPairTarget;
        if (! (ratio > 1.0f))
        {
            result.add (block);
            continue;
        }

        // Each byte advances the accumulator by 8000 / size. A block of 32000 bytes gives a step
        // of 0.25, hence windows of four bytes and 8000 pairs, 16000 bytes in all.
        const float step = 1.0f / ratio;
        const auto* bytes = static_cast<const juce::int8*> (block->getData());
        Block reduced (new juce::MemoryBlock());
        reduced->ensureSize ((size_t) (reducedPairTarget * 2.0f) + 16);

        size_t position = 0;
        float accumulator = 0.0f;
        juce::int8 last = 0;
        juce::MemoryOutputStream out (*reduced, false);
        while (position < size)
        {
            // Starting from the previous window's last byte makes neighbouring windows touch:
            // after a final -3, the bytes 10 and 12 give (12, -3). The first window starts from 0.
            juce::int8 high = last, low = last;
            while (position < size)
            {
                const juce::int8 value = bytes[position++];
                high = std::max (high, value);
                low = std::min (low, value);
                last = value;
                accumulator += step;
                if (accumulator >= 1.0f)
                    break;
            }
            // Keeping the remainder lets window lengths vary when the ratio is not whole, so
            // rounding does not pile up.
            accumulator -= 1.0f;
            out.writeByte ((char) high);
            out.writeByte ((char) low);
        }
        out.flush();
        reduced->setSize (out.getDataSize());
        result.add (reduced);
    }
    return result;
}

std::unique_ptr<QLWaveformBuilder> QLWaveformBuilder::buildFromFile (const juce::String& path)
{
    auto builder = std::make_unique<QLWaveformBuilder>();

    try
    {
        auto split = std::make_unique<SplitAudioSource>();
        // Borrowed pointer: the decoder is handed on to the split source, so this is usable only
        // while the chain lives.
        QTAudioProcessor* first = nullptr;
        auto addDecoder = [&] (const juce::String& memberPath)
        {
            auto decoder = QTManager::createProcessor (memberPath, false, 0);
            if (decoder == nullptr || decoder->getTotalLength() == 0)
                return;
            if (first == nullptr)
                first = decoder.get();
            split->addSource (decoder.release());
        };

        const juce::File file (juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File());
        if (file.existsAsFile())
        {
            juce::StringArray members, channels;
            findSplitChannelSiblings (file, members, channels);
            for (const auto& member : members)
                addDecoder (member);
        }
        // Also reached for a path that is not an existing absolute file, which goes to the decoder
        // factory unchanged.
        if (split->getNumSources() == 0)
            addDecoder (path);
        if (split->getNumSources() == 0 || first == nullptr)
            return builder;

        const int numChannels = split->getNumChannels();
        if (numChannels < 1 || first->getTotalLength() <= 0)
            return builder;

        const double rate = (double) first->getSampleRate();
        QLFinalAudioSource final (split.release(), true);
        final.prepareToPlay (wholeFileBlockFrames, rate);

        juce::AudioBuffer<float> buffer (numChannels, wholeFileBlockFrames);
        // The first decoder alone decides when the build ends, whatever the length of its
        // siblings.
        while (! first->isFinished())
        {
            final.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, wholeFileBlockFrames));
            builder->processBlock (buffer);
        }
        final.releaseResources();
    }
    catch (...)
    {
        // Pairs gathered before the exception stay in the returned builder.
        jassertfalse;
    }
    return builder;
}
