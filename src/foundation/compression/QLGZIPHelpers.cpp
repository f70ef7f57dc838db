#include "foundation/compression/QLGZIPHelpers.h"

#include <lz4.h>
#include <zlib.h>

#include <cstring>

namespace
{
constexpr size_t lz4HeaderSize = 12;
constexpr size_t lz4MaxInputSize = 0x7E000000;   // LZ4_MAX_INPUT_SIZE
constexpr int zlibReadChunk = 32768;
}

std::unique_ptr<juce::MemoryBlock> lz4CompressMemoryBlock (const juce::MemoryBlock& data)
{
    const size_t inputSize = data.getSize();
    const size_t capacity = inputSize <= lz4MaxInputSize ? inputSize + inputSize / 255 + 16 : 0;

    auto block = std::make_unique<juce::MemoryBlock> (capacity + lz4HeaderSize, false);
    std::memcpy (block->getData(), "bv41", 4);

    const int compressedSize = LZ4_compress_default (static_cast<const char*> (data.getData()),
                                                     static_cast<char*> (block->getData()) + lz4HeaderSize,
                                                     (int) inputSize, (int) capacity);
    if (compressedSize < 1)
        return nullptr;

    auto* bytes = static_cast<uint8_t*> (block->getData());
    const auto writeLE32 = [] (uint8_t* where, uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            where[i] = (uint8_t) (value >> (8 * i));
    };
    writeLE32 (bytes + 4, (uint32_t) inputSize);
    writeLE32 (bytes + 8, (uint32_t) compressedSize);

    block->setSize (lz4HeaderSize + (size_t) compressedSize);
    return block;
}

std::unique_ptr<juce::MemoryBlock> lz4CompressBigInteger (const juce::BigInteger& set)
{
    return lz4CompressMemoryBlock (set.toMemoryBlock());
}

std::unique_ptr<juce::MemoryBlock> zlibCompressBytes (const void* bytes, size_t length)
{
    auto block = std::make_unique<juce::MemoryBlock>();
    {
        juce::MemoryOutputStream out (*block, false);
        juce::GZIPCompressorOutputStream zipper (out);
        const bool written = length == 0 || zipper.write (bytes, length);
        jassert (written);
        juce::ignoreUnused (written);
        zipper.flush();
    }
    return block;
}

std::unique_ptr<juce::MemoryBlock> zlibCompressBigInteger (const juce::BigInteger& set)
{
    const int highestBit = set.getHighestBit();
    const size_t length = highestBit >= 0 ? (size_t) highestBit / 8 + 1 : 0;
    const auto bytes = length > 0 ? set.toMemoryBlock() : juce::MemoryBlock();
    const auto* data = static_cast<const uint8_t*> (bytes.getData());

    // A set is sized by its highest id, so most of a tag's bytes are often the zeros below its
    // first id: they are run-length coded (a run of one byte is all the general coder would find
    // in them, at several times its cost), the rest as zlibCompressBytes codes it.
    size_t zeroBytes = 0;
    while (zeroBytes + 8 <= length)
    {
        uint64_t word;
        std::memcpy (&word, data + zeroBytes, sizeof (word));
        if (word != 0)
            break;
        zeroBytes += 8;
    }
    while (zeroBytes < length && data[zeroBytes] == 0)
        ++zeroBytes;

    z_stream stream {};
    if (deflateInit2 (&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return nullptr;

    auto block = std::make_unique<juce::MemoryBlock> ((size_t) deflateBound (&stream, (uLong) length) + 64, false);
    stream.next_out = static_cast<Bytef*> (block->getData());
    stream.avail_out = (uInt) block->getSize();

    bool ok = true;
    const auto feed = [&] (size_t from, size_t count, int flush)
    {
        stream.next_in = const_cast<Bytef*> (data + from);
        stream.avail_in = (uInt) count;
        const int rc = deflate (&stream, flush);
        ok = ok && (flush == Z_FINISH ? rc == Z_STREAM_END : rc == Z_OK) && stream.avail_in == 0;
    };

    if (zeroBytes > 0)
    {
        ok = deflateParams (&stream, Z_DEFAULT_COMPRESSION, Z_RLE) == Z_OK;
        if (ok)
            feed (0, zeroBytes, Z_NO_FLUSH);
        ok = ok && deflateParams (&stream, Z_DEFAULT_COMPRESSION, Z_DEFAULT_STRATEGY) == Z_OK;
    }

    if (ok)
        feed (zeroBytes, length - zeroBytes, Z_FINISH);

    const size_t written = stream.total_out;
    deflateEnd (&stream);

    if (! ok)
        return zlibCompressBytes (data, length);

    block->setSize (written);
    return block;
}

namespace
{
/** One inflater per thread, reset for each stream: many small streams (a tag file's sets) would
    otherwise spend more on setting up and tearing down the inflater than on inflating. */
struct ThreadInflater
{
    ThreadInflater()   { valid = inflateInit2 (&stream, MAX_WBITS) == Z_OK; }
    ~ThreadInflater()  { if (valid) inflateEnd (&stream); }

    z_stream stream {};
    bool valid = false;
};
}

std::unique_ptr<juce::MemoryBlock> zlibDecompressBytes (const void* bytes, size_t length, size_t maxOutput, bool* passedMax)
{
    if (passedMax != nullptr)
        *passedMax = false;
    if (bytes == nullptr || length == 0)
        return nullptr;

    thread_local ThreadInflater inflater;
    if (! inflater.valid || inflateReset (&inflater.stream) != Z_OK)
        return nullptr;
    auto& stream = inflater.stream;

    // Read as JUCE's zlib input stream reads: input offered a chunk at a time and output taken in
    // reads of one chunk; a read during which the stream fails gives nothing, and the stream ends
    // at its end, a failure, a need for a dictionary or the end of the input. The output goes
    // straight into the block, which grows by doubling.
    const auto* input = static_cast<const Bytef*> (bytes);
    size_t offered = 0, inputLeft = 0;
    bool finished = false, failed = false, ended = false;

    const auto readChunk = [&] (Bytef* out) -> int
    {
        int got = 0;
        while (! failed)
        {
            int n = 0;
            if (! finished && offered > 0)
            {
                stream.next_in = const_cast<Bytef*> (input + offered - inputLeft);
                stream.avail_in = (uInt) inputLeft;
                stream.next_out = out + got;
                stream.avail_out = (uInt) (zlibReadChunk - got);
                const uInt roomBefore = stream.avail_out;

                switch (inflate (&stream, Z_PARTIAL_FLUSH))
                {
                    case Z_STREAM_END:
                        finished = true;
                        [[fallthrough]];
                    case Z_OK:
                        inputLeft = stream.avail_in;
                        n = (int) (roomBefore - stream.avail_out);
                        break;
                    case Z_NEED_DICT:
                        finished = true;   // ends the stream as JUCE's does
                        inputLeft = stream.avail_in;
                        break;
                    case Z_DATA_ERROR:
                    case Z_MEM_ERROR:
                        failed = true;
                        break;
                    default:
                        break;
                }
            }

            if (n == 0)
            {
                if (finished)
                {
                    ended = true;
                    return got;
                }
                if (inputLeft == 0)
                {
                    const size_t chunk = juce::jmin ((size_t) zlibReadChunk, length - offered);
                    if (chunk == 0)
                    {
                        ended = true;
                        return got;
                    }
                    offered += chunk;
                    inputLeft = chunk;
                }
            }
            else if ((got += n) >= zlibReadChunk)
            {
                return got;
            }
        }
        return 0;
    };

    auto block = std::make_unique<juce::MemoryBlock>();
    size_t used = 0;

    while (! (failed || finished || ended))
    {
        if (used + (size_t) zlibReadChunk > block->getSize())
            block->setSize (juce::jmax (used + (size_t) zlibReadChunk, block->getSize() * 2));

        const int got = readChunk (static_cast<Bytef*> (block->getData()) + used);
        if (got <= 0)
            break;
        if (used + (size_t) got > maxOutput)
        {
            if (passedMax != nullptr)
                *passedMax = true;
            return nullptr;
        }
        used += (size_t) got;
    }

    if (used == 0)
        return nullptr;
    block->setSize (used);
    return block;
}
