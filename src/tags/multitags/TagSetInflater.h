#pragma once

#include "QLJuce.h"

#include <cstddef>
#include <cstdint>

/** Inflates the stored zlib stream of a tag's id set into a buffer of the calling thread's own,
    reused from set to set: libdeflate inflates a whole stream at once, several times as fast as
    zlib's streaming inflate, which only a stream libdeflate refuses (or one that would pass
    zlibMaxInflatedSize) still goes through, so every stream gives what zlibDecompressBytes gives.
    The bytes stay valid until the thread's next inflate. */
struct TagSetInflater
{
    struct Bytes
    {
        const std::uint8_t* data = nullptr;
        size_t size = 0;
        bool ok = false;   // false where zlibDecompressBytes gives null (nothing came out)
    };

    /** sizeHint: the inflated size when known (0 when not), so that one pass does. */
    static Bytes inflate (const void* stream, size_t length, size_t sizeHint = 0);

    /** Set bits of the little-endian bitmap, ANDed with mask's bytes when mask is given. */
    static int countBits (const std::uint8_t* bytes, size_t size, const std::uint8_t* mask = nullptr, size_t maskSize = 0);
};
