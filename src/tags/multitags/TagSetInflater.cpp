#include "tags/multitags/TagSetInflater.h"

#include "foundation/compression/QLGZIPHelpers.h"

#include <libdeflate.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{
struct ThreadInflater
{
    ThreadInflater() : decompressor (libdeflate_alloc_decompressor()) {}
    ~ThreadInflater()  { if (decompressor != nullptr) libdeflate_free_decompressor (decompressor); }

    libdeflate_decompressor* decompressor;
    std::vector<std::uint8_t> buffer;
    std::unique_ptr<juce::MemoryBlock> fallback;
};
}

TagSetInflater::Bytes TagSetInflater::inflate (const void* stream, size_t length, size_t sizeHint)
{
    if (stream == nullptr || length == 0)
        return {};

    thread_local ThreadInflater inflater;
    auto& buffer = inflater.buffer;

    if (inflater.decompressor != nullptr)
    {
        // A set's bitmap is mostly runs, so a first guess well above the stream's own length;
        // the buffer grows by doubling up to the bound that zlib's path keeps.
        // A buffer already grown is used whole: only what the stream makes is written.
        size_t room = sizeHint > 0 ? sizeHint : juce::jmax ((size_t) 65536, length * 64);
        room = juce::jmin (juce::jmax (room, buffer.size()), zlibMaxInflatedSize);

        for (;;)
        {
            if (buffer.size() < room)
                buffer.resize (room);

            size_t made = 0;
            const auto result = libdeflate_zlib_decompress_ex (inflater.decompressor, stream, length, buffer.data(), room,
                                                               nullptr, &made);
            if (result == LIBDEFLATE_SUCCESS)
            {
                if (made == 0)
                    return {};
                return { buffer.data(), made, true };
            }
            if (result != LIBDEFLATE_INSUFFICIENT_SPACE || room >= zlibMaxInflatedSize)
                break;
            room = juce::jmin (room * 2, zlibMaxInflatedSize);
        }
    }

    // A stream libdeflate refuses (cut short, a preset dictionary, past the bound): zlib's
    // reading decides what it gives, as it always has.
    inflater.fallback = zlibDecompressBytes (stream, length);
    if (inflater.fallback == nullptr || inflater.fallback->getSize() == 0)
        return {};
    return { static_cast<const std::uint8_t*> (inflater.fallback->getData()), inflater.fallback->getSize(), true };
}

int TagSetInflater::countBits (const std::uint8_t* bytes, size_t size, const std::uint8_t* mask, size_t maskSize)
{
    const size_t end = mask != nullptr ? juce::jmin (size, maskSize) : size;
    long count = 0;
    size_t i = 0;

    for (; i + 8 <= end; i += 8)
    {
        std::uint64_t word, other = ~(std::uint64_t) 0;
        std::memcpy (&word, bytes + i, 8);
        if (mask != nullptr)
            std::memcpy (&other, mask + i, 8);
        count += __builtin_popcountll (word & other);
    }
    for (; i < end; ++i)
        count += __builtin_popcount ((unsigned) (bytes[i] & (mask != nullptr ? mask[i] : 0xff)));

    return (int) count;
}
