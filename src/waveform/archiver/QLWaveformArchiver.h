#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

#include <cstddef>

/**
    Turns the overview bytes of every channel of one sound into one serialised WaveData and back.
    This archive is the only form an overview takes outside memory: the overview cache rows, the
    shared database's overview rows, .qlwf sidecar files and overview files fetched over HTTP.

    Each channel is one zlib stream of its own, flagged compressed, with its position as index.
    Readers place channels by message position, never by index.
*/
class QLWaveformArchiver
{
public:
    using Block = boost::shared_ptr<juce::MemoryBlock>;
    using Blocks = juce::Array<Block>;

    /** One serialised WaveData, or an empty pointer when there are no channels, the first
        channel holds no bytes or serialisation fails. Every element must be a non-null block. */
    static Block archive (const Blocks& channels, const juce::String& filePath);

    /** The per-channel blocks in message order; empty when there are no bytes or they are not
        one complete WaveData (every entry needs its data), and when a compressed entry does not
        inflate (damaged, no zlib stream, or beyond the inflation cap). A valid stream of an
        empty channel gives an empty block in its place: channels never move. */
    static Blocks unarchive (const void* data, std::size_t size);

    static Blocks unarchiveBlock (const Block& block);
};
