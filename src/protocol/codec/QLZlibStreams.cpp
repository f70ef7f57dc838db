/*
 * Packs a byte range into one zlib stream and unpacks it again, both through JUCE streams held in
 * memory.
 */
#include "protocol/codec/QLZlibStreams.h"

juce::MemoryBlock QLZlibStreams::compress (const void* data, std::size_t size)
{
    juce::MemoryOutputStream out (256);
    {
        juce::GZIPCompressorOutputStream zipper (out, -1, 0);
        // An empty input still gives a complete (empty) stream: header, final block, trailer.
        const bool written = size == 0 || zipper.write (data, size);
        jassert (written);
        juce::ignoreUnused (written);
        // Finishes the stream, so no write may follow it.
        zipper.flush();
    }
    return out.getMemoryBlock();
}

juce::MemoryBlock QLZlibStreams::inflate (const void* data, std::size_t size)
{
    juce::MemoryBlock result;
    if (data == nullptr || size == 0)
        return result;

    // Reads the caller's bytes in place without copying them.
    juce::MemoryInputStream source (data, size, false);
    juce::GZIPDecompressorInputStream unzipper (&source, false, juce::GZIPDecompressorInputStream::zlibFormat);

    constexpr int step = 32768;
    juce::HeapBlock<char> buffer (step);
    while (! unzipper.isExhausted())
    {
        // 70000 inflated bytes arrive as 32768, 32768 and 4464; a step without bytes must end the
        // loop too, as a truncated stream may never report exhaustion.
        const int got = unzipper.read (buffer, step);
        if (got <= 0)
            break;
        result.append (buffer, (std::size_t) got);
    }
    return result;
}
