#include "foundation/audio/QLChunkWalk.h"

namespace
{
bool chunkWalkRead (juce::InputStream& in, void* destination, int bytes)
{
    return in.read (destination, bytes) == bytes;
}

/** The next four bytes as a size in the form's byte order; 0 when the stream has fewer. */
juce::uint32 chunkWalkSize (juce::InputStream& in, bool bigEndian)
{
    juce::uint8 b[4] = {};
    if (! chunkWalkRead (in, b, 4))
        return 0;
    return bigEndian ? juce::ByteOrder::bigEndianInt (b) : juce::ByteOrder::littleEndianInt (b);
}
}

QLChunkWalk::End QLChunkWalk::walk (juce::InputStream& in, Form form, const std::function<Step (const Chunk&)>& visit)
{
    const auto length = in.getTotalLength();
    juce::int64 pos = 12;
    juce::uint64 ds64DataSize = 0;

    if (! in.setPosition (pos))
        return End::damaged;

    for (int walked = 0;; ++walked)
    {
        if (walked >= maxChunks)
            return End::damaged;

        // Fewer bytes than a chunk header, a zero id or one outside ASCII: what follows the
        // chunks is no chunk, and a rebuild drops it.
        juce::uint8 idBytes[4] = {};
        if (length - pos < 8 || ! chunkWalkRead (in, idBytes, 4))
            return End::repairable;

        Chunk chunk;
        chunk.id = juce::ByteOrder::bigEndianInt (idBytes);
        chunk.offset = pos;
        if (chunk.id == 0)
            return End::repairable;

        if (chunk.id == code ("ds64"))
        {
            // Its own size, the RIFF size, then the data size (all little-endian).
            juce::uint8 sizes[20] = {};
            ds64DataSize = chunkWalkRead (in, sizes, 20) ? juce::ByteOrder::littleEndianInt64 (sizes + 12) : 0;
            if (! in.setPosition (pos + 4))
                return End::damaged;
        }

        // The key stops at a zero byte; a byte outside ASCII means this is no chunk header.
        int keyLength = 4;
        for (int i = 0; i < 4; ++i)
        {
            if (idBytes[i] >= 0x80)
                return End::repairable;
            if (idBytes[i] == 0)
            {
                keyLength = i;
                break;
            }
        }
        chunk.key = juce::String (juce::CharPointer_ASCII (reinterpret_cast<const char*> (idBytes)), (size_t) keyLength);

        juce::int64 size = chunkWalkSize (in, form.bigEndianSizes);
        if (chunk.id == code ("data") && form.rf64)
            size = (juce::int64) ds64DataSize;
        if (size <= 0)
            return End::damaged;

        // Compared before adding: an RF64 data size may be close to the largest 64-bit value.
        const auto remaining = length - pos - 8;
        const bool audio = chunk.id == code ("data") || chunk.id == code ("SSND");
        if (size > remaining)
        {
            if (! audio)
                return End::damaged;
            // A file cut short inside its audio: the chunk holds what is there.
            chunk.size = remaining;
            chunk.cutShort = true;
            return visit (chunk) == Step::fail ? End::damaged : End::repairable;
        }
        chunk.size = size;

        if (chunk.id == code ("LIST") && size >= 4)
        {
            char type[4] = {};
            if (chunkWalkRead (in, type, 4))
                chunk.key += juce::String (juce::CharPointer_ASCII (type), 4);
        }
        if (! in.setPosition (pos + 8))
            return End::damaged;

        const auto step = visit (chunk);
        if (step == Step::fail)
            return End::damaged;
        if (step == Step::stop)
            return End::stopped;

        auto end = pos + 8 + size;
        if (! in.setPosition (end))
            return End::damaged;
        juce::uint8 next4[4] = {};
        if (end + 8 <= length && chunkWalkRead (in, next4, 4) && juce::ByteOrder::bigEndianInt (next4) == code ("Fake"))
            end += 8 + (juce::int64) chunkWalkSize (in, form.bigEndianSizes);

        const auto next = end + (end & 1);
        if (next == length)
            return End::complete;
        if (next > length && end == length)
            return End::repairable;   // the last chunk is whole; only its pad byte is missing
        if (next > length || ! in.setPosition (next))
            return End::damaged;
        pos = next;
    }
}
