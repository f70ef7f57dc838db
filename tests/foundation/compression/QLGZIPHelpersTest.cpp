/*
 * Checks the compression helpers by their exact output and by round trips. An LZ4 result is a
 * 12-byte header, made of four fixed bytes and then the plain and packed sizes as little-endian
 * 32-bit numbers, followed by a block that the tests unpack with the lz4 library itself. Zlib
 * results go back through zlibDecompressBytes, which is in turn compared with JUCE's own stream on
 * whole, cut and damaged input. That function reports failure as a null pointer.
 */
#include "QLTestSupport.h"

#include "foundation/compression/QLGZIPHelpers.h"

#include <lz4.h>

namespace
{
// Puts the number together byte by byte, so neither the host's byte order nor the alignment of the
// offset matters: 1000 is stored as e8 03 00 00 and read as 232 + 3 * 256. The caller must make
// sure that four bytes exist at the offset.
uint32_t readLE32 (const juce::MemoryBlock& block, size_t offset)
{
    auto* b = static_cast<const uint8_t*> (block.getData()) + offset;
    return (uint32_t) b[0] | ((uint32_t) b[1] << 8) | ((uint32_t) b[2] << 16) | ((uint32_t) b[3] << 24);
}
}

TEST (QLGZIPHelpers, Lz4OfEmptyBlockIsHeaderAndOneByte)
{
    std::unique_ptr<juce::MemoryBlock> results[] = { lz4CompressMemoryBlock ({}), lz4CompressBigInteger ({}) };
    for (auto& result : results)
    {
        ASSERT_NE (result, nullptr);
        // The 12 header bytes and one more: LZ4 encodes empty input as a single token byte, so the
        // packed size is 1 although the plain size is 0.
        ASSERT_EQ (result->getSize(), 13u);
        EXPECT_EQ (juce::String::toHexString (result->getData(), 4, 0), "62763431");
        EXPECT_EQ (readLE32 (*result, 4), 0u);
        EXPECT_EQ (readLE32 (*result, 8), 1u);
    }
}

TEST (QLGZIPHelpers, Lz4HeaderRecordsSizesAndBlockDecompressesToInput)
{
    juce::MemoryBlock input (1000);
    input.fillWith ('x');

    auto result = lz4CompressMemoryBlock (input);
    ASSERT_NE (result, nullptr);
    EXPECT_LT (result->getSize(), 100u);
    EXPECT_EQ (readLE32 (*result, 4), 1000u);
    // The packed size does not count the header.
    EXPECT_EQ (readLE32 (*result, 8), result->getSize() - 12);

    juce::MemoryBlock restored (1000);
    // The lz4 library knows nothing of the header, so it is given the block after it. It returns
    // the number of bytes written, or a negative number for a malformed block.
    const int got = LZ4_decompress_safe (static_cast<const char*> (result->getData()) + 12,
                                         static_cast<char*> (restored.getData()),
                                         (int) readLE32 (*result, 8), 1000);
    EXPECT_EQ (got, 1000);
    EXPECT_EQ (restored, input);
}

TEST (QLGZIPHelpers, Lz4OfBigIntegerCompressesItsLittleEndianBytes)
{
    juce::BigInteger set;
    set.setBit (3);
    set.setBit (17);

    auto result = lz4CompressBigInteger (set);
    ASSERT_NE (result, nullptr);
    EXPECT_EQ (readLE32 (*result, 4), 3u);   // (17 + 8) / 8 bytes

    uint8_t restored[3] = {};
    LZ4_decompress_safe (static_cast<const char*> (result->getData()) + 12, (char*) restored,
                         (int) readLE32 (*result, 8), 3);
    // Bit 3 is 1 << 3 in byte 0; bit 17 is 2 * 8 + 1, so 1 << 1 in byte 2.
    EXPECT_EQ (restored[0], 0x08);
    EXPECT_EQ (restored[1], 0x00);
    EXPECT_EQ (restored[2], 0x02);
}

TEST (QLGZIPHelpers, ZlibRoundTripsAndRejectsForeignBytes)
{
    juce::MemoryBlock input;
    for (int i = 0; i < 100000; ++i)
    {
        // 251 is prime, so the pattern runs through 251 different values before it repeats, and
        // 100000 bytes reach well beyond the 32 K window.
        const auto byte = (uint8_t) ((i * 7) % 251);
        input.append (&byte, 1);
    }

    auto packed = zlibCompressBytes (input.getData(), input.getSize());
    ASSERT_NE (packed, nullptr);
    // A zlib stream has a 2-byte header and a 4-byte checksum, so nothing shorter could be one.
    ASSERT_GE (packed->getSize(), 6u);
    EXPECT_EQ (static_cast<const uint8_t*> (packed->getData())[0], 0x78);   // zlib header, 32 K window

    auto unpacked = zlibDecompressBytes (packed->getData(), packed->getSize());
    ASSERT_NE (unpacked, nullptr);
    EXPECT_EQ (*unpacked, input);

    const char notZlib[] = "this is not a zlib stream";
    EXPECT_EQ (zlibDecompressBytes (notZlib, sizeof (notZlib)), nullptr);
    EXPECT_EQ (zlibDecompressBytes (nullptr, 0), nullptr);
}

TEST (QLGZIPHelpers, ZlibStreamThatInflatesPastTheLimitIsRefused)
{
    const juce::MemoryBlock zeros (1 << 20, true);
    auto packed = zlibCompressBytes (zeros.getData(), zeros.getSize());
    ASSERT_NE (packed, nullptr);
    EXPECT_LT (packed->getSize(), 4096u);   // a megabyte of zeros packs into a few kilobytes

    // Going over the limit gives null, not the first 100000 bytes. The next call shows that a
    // limit equal to the inflated size is still enough.
    EXPECT_EQ (zlibDecompressBytes (packed->getData(), packed->getSize(), 100000), nullptr);
    auto whole = zlibDecompressBytes (packed->getData(), packed->getSize(), zeros.getSize());
    ASSERT_NE (whole, nullptr);
    EXPECT_EQ (whole->getSize(), zeros.getSize());
}

TEST (QLGZIPHelpers, ZlibOfBigIntegerInflatesToItsLittleEndianBytesUpToTheHighestByte)
{
    // Ranges leave out their end, and the step starts afresh in each: { 63, 65 } with step 1 sets
    // bits 63 and 64, the last of byte 7 and the first of byte 8.
    const auto setOf = [] (std::initializer_list<std::pair<int, int>> ranges, int step)
    {
        juce::BigInteger set;
        for (auto [from, to] : ranges)
            for (int bit = from; bit < to; bit += step)
                set.setBit (bit);
        return set;
    };

    // Leading zero runs that end at a byte, inside a word and inside an eight-byte step, none at
    // all, and a set as long as a real library's.
    const juce::BigInteger sets[] = { setOf ({ { 0, 1 } }, 1), setOf ({ { 7, 8 } }, 1), setOf ({ { 8, 9 } }, 1),
                                      setOf ({ { 63, 65 } }, 1), setOf ({ { 100, 101 } }, 1), setOf ({ { 800000, 800001 } }, 1),
                                      setOf ({ { 1000, 2000 } }, 3), setOf ({ { 0, 5 }, { 500000, 501000 } }, 1),
                                      setOf ({ { 0, 2000000 } }, 7) };

    for (const auto& set : sets)
    {
        // The bytes end at the highest set bit: bit 100 alone gives 12 zero bytes and then 0x10,
        // 13 in all.
        auto expected = set.toMemoryBlock();
        auto packed = zlibCompressBigInteger (set);
        ASSERT_NE (packed, nullptr);
        EXPECT_EQ (static_cast<const uint8_t*> (packed->getData())[0], 0x78);
        auto unpacked = zlibDecompressBytes (packed->getData(), packed->getSize());
        ASSERT_NE (unpacked, nullptr) << set.toString (16);
        EXPECT_TRUE (*unpacked == expected) << set.toString (16);
    }

    auto empty = zlibCompressBigInteger ({});
    ASSERT_NE (empty, nullptr);
    EXPECT_GT (empty->getSize(), 0u);
    // The packed stream itself is not empty, but one that inflates to nothing gives null just as a
    // broken one does, so a caller can't tell the two apart.
    EXPECT_EQ (zlibDecompressBytes (empty->getData(), empty->getSize()), nullptr);
}

TEST (QLGZIPHelpers, ZlibInflatesWhatJuceZlibStreamReadsInChunksGiveForWholeCutAndDamagedStreams)
{
    // What reading JUCE's zlib stream a chunk at a time gives: null when nothing comes out.
    const auto juceReads = [] (const juce::MemoryBlock& packed) -> std::unique_ptr<juce::MemoryBlock>
    {
        juce::MemoryInputStream source (packed, false);
        // The false leaves the source with this function, so it has to be declared before the
        // decompressor and outlive it.
        juce::GZIPDecompressorInputStream unzipper (&source, false, juce::GZIPDecompressorInputStream::zlibFormat);
        juce::MemoryOutputStream out;
        juce::HeapBlock<char> buffer (32768);
        while (! unzipper.isExhausted())
        {
            const int got = unzipper.read (buffer.get(), 32768);
            // A cut or damaged stream may stop giving bytes without counting as exhausted, and the
            // loop would then never end. What came out before that point is kept and is part of
            // the expected result.
            if (got <= 0)
                break;
            out.write (buffer.get(), (size_t) got);
        }
        return out.getDataSize() > 0 ? std::make_unique<juce::MemoryBlock> (out.getData(), out.getDataSize()) : nullptr;
    };

    // Runs of zeros between short stretches of noise, inflating to several chunks.
    juce::MemoryBlock large (300000, true);
    // The fixed seed gives the same input on each run.
    juce::Random random (7);
    // Of each 1000 bytes the first 600 stay zero and the other 400 take values from 0 to 3.
    for (size_t i = 0; i < large.getSize(); ++i)
        if (i % 1000 >= 600)
            large[i] = (char) random.nextInt (4);
    juce::MemoryBlock small ("tags and more tags", 18);

    std::vector<juce::MemoryBlock> inputs;
    for (const juce::MemoryBlock* plain : { &small, &large })
    {
        auto packed = *zlibCompressBytes (plain->getData(), plain->getSize());
        inputs.push_back (packed);
        // One byte cuts the header in half and two leave only the header; the last two cuts remove
        // the whole 4-byte checksum and just its last byte.
        for (size_t cut : { (size_t) 1, (size_t) 2, packed.getSize() / 3, packed.getSize() / 2, packed.getSize() - 4, packed.getSize() - 1 })
            inputs.emplace_back (packed.getData(), cut);
        for (size_t at : { (size_t) 0, (size_t) 3, packed.getSize() / 2, packed.getSize() - 2 })
        {
            auto damaged = packed;
            // XOR with a value other than zero is sure to change the byte. The positions fall in
            // the header, near the start of the data, in the middle and in the checksum.
            damaged[at] = (char) (damaged[at] ^ 0x5a);
            inputs.push_back (damaged);
        }
        auto followed = packed;
        followed.append ("trailing", 8);
        inputs.push_back (followed);
    }

    for (size_t i = 0; i < inputs.size(); ++i)
    {
        const auto expected = juceReads (inputs[i]);
        const auto got = zlibDecompressBytes (inputs[i].getData(), inputs[i].getSize());
        // Stops here on a mismatch because both pointers are used next. Each plain block gives 12
        // inputs, so a number in a failure can be traced: 0 is the small stream whole, 1 to 6 are
        // its cuts, 7 to 10 the damaged ones, 11 the one with trailing bytes, and 12 is the large
        // stream whole.
        ASSERT_EQ (got == nullptr, expected == nullptr) << "input " << i;
        if (got != nullptr)
            EXPECT_TRUE (*got == *expected) << "input " << i << ": " << got->getSize() << " bytes, not " << expected->getSize();
    }
}
