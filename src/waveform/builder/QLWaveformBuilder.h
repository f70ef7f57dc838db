#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

#include <memory>
#include <vector>

/**
    Turns decoded audio into overview blocks: per channel, one (highest, lowest) pair of signed
    bytes per buffer fed. The background overview build feeds it 512-frame buffers while
    decoding, the server upload builds whole files in 2048-frame buffers and reduces them, and
    the sampler's layer view feeds its own audio.

    Each channel's block starts with a private 28-byte header that never leaves the builder: the
    size and data accessors and the block copies skip it. One re-entrant lock guards the blocks,
    so a display may read partial data while another thread feeds the builder.
*/
class QLWaveformBuilder
{
public:
    using Block = boost::shared_ptr<juce::MemoryBlock>;
    using Blocks = juce::Array<Block>;

    static constexpr int headerSize = 28;

    QLWaveformBuilder() = default;
    virtual ~QLWaveformBuilder() = default;

    void clear();

    /** Appends one pair per channel of the buffer, creating channels it does not have yet; a
        buffer marked clear appends (0, 0). */
    void processBlock (const juce::AudioBuffer<float>& buffer);

    int getNumChannels() const;
    /** Bytes of pairs of the channel; 0 for a channel that does not exist. */
    int getChannelDataSize (int channel) const;
    /** The channel's first pair; a channel that does not exist is a caller error (null). */
    const juce::int8* getChannelData (int channel) const;

    /** The lock every accessor takes; the background build's timer try-locks it so that a busy
        builder never holds up the message thread. */
    const juce::CriticalSection& getLock() const noexcept  { return lock; }

    /** A copy of every channel's pairs, reduced as reduceBlocks does. */
    Blocks getChannelBlocks() const;

    /** Blocks of more than 8000 bytes shrink to about 8000 pairs, each window keeping its highest
        and lowest byte; smaller ones are passed on as they are (shared). Bytes are compared one
        by one, not as pairs, as peers have always stored them. */
    static Blocks reduceBlocks (const Blocks& blocks);

    /** Decodes a whole file (its split-channel set when it belongs to one) in 2048-frame buffers
        into a new builder; an empty builder when nothing opens. */
    static std::unique_ptr<QLWaveformBuilder> buildFromFile (const juce::String& path);

private:
    std::vector<std::vector<juce::int8>> blocks;   // per channel: the header, then the pairs
    juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE (QLWaveformBuilder)
};
