#pragma once

#include "QLJuce.h"

#include <cstddef>

/**
    zlib streams (RFC 1950 framing, not gzip, not raw deflate) as the overview and spectrum
    payloads carry them: written at zlib's default level with a 15-bit window, read back in
    32768-byte steps, since no payload records its inflated size.
*/
struct QLZlibStreams
{
    /** One zlib stream of the bytes. A failed write is a logged assertion; the result then holds
        what the compressor produced. */
    static juce::MemoryBlock compress (const void* data, std::size_t size);

    /** The inflated bytes, read until the stream ends or a step yields nothing. Empty for input
        that is no zlib stream; a stream that breaks off gives what was inflated up to there. */
    static juce::MemoryBlock inflate (const void* data, std::size_t size);
};
