/*
 * Pins the outputs of the checksums and ciphers to known texts, and checks that what is enciphered
 * can be deciphered again. The small checksums are compared with worked values and a plain
 * byte-by-byte sum, the ciphers with round trips, exact sizes and unusable input. For the audio
 * checksums, WAV files are generated in a temporary folder and their checksum texts compared, in
 * an exact mode and a thumbprint mode. Random data comes from fixed seeds, so each run sees the
 * same bytes.
 */
#include "QLTestSupport.h"

#include "foundation/crypto/Adler32Checksum.h"
#include "foundation/crypto/JUCEBlowFish.h"
#include "foundation/crypto/QLAESCrypt.h"
#include "foundation/crypto/QLChecksumFile.h"
#include "foundation/crypto/RollingChecksum.h"

namespace
{
juce::String rolling (const std::vector<juce::uint8>& bytes)
{
    RollingChecksum c;
    c.update (bytes.data(), bytes.size());
    return c.toString();
}

// Fills a buffer by asking the callback for every channel and frame, then writes it at 44.1 kHz as
// 32-bit float or 16-bit integer. The writer owns the output stream and is destroyed on return, so
// the file is complete when the caller opens it. JUCE's FileOutputStream appends to an existing
// file, so every call needs a fresh name.
juce::File writeWav (const juce::File& file, int channels, int frames, bool floatSamples,
                     const std::function<float (int channel, int frame)>& sample)
{
    juce::AudioBuffer<float> buffer (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            buffer.setSample (c, i, sample (c, i));

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), 44100.0, (unsigned) channels,
                             floatSamples ? 32 : 16, {}, 0));
    writer->writeFromAudioSampleBuffer (buffer, 0, frames);
    return file;
}

/** A stream that claims more data but never yields any. */
struct StalledStream : public juce::InputStream
{
    juce::int64 getTotalLength() override { return 100; }
    bool isExhausted() override { return false; }
    // Returning 0 while isExhausted stays false is the point: a loop that waits only for
    // exhaustion would never end.
    int read (void*, int) override { return 0; }
    juce::int64 getPosition() override { return 0; }
    bool setPosition (juce::int64) override { return false; }
};
}

// Every byte adds its value plus 31 to a low sum, which is then added to a high sum. One zero byte
// gives 31 in both, or 1f and 001f. Four give a low sum of 124 (7c) and a high sum of 31+62+93+124
// = 310 (136). The low half is padded to four digits, the high half is not.
TEST (RollingChecksum, TextsOfKnownInputs)
{
    struct Case { std::vector<juce::uint8> bytes; const char* text; };
    const Case cases[] = {
        { {}, "0" },
        { { 0 }, "1f001f" },
        { { 0, 0, 0, 0 }, "136007c" },
    };
    for (auto& c : cases)
        EXPECT_EQ (juce::String (c.text), rolling (c.bytes));
}

TEST (RollingChecksum, BlockedSumsEqualByteByByteRule)
{
    juce::Random random (42);
    std::vector<juce::uint8> data (1000);
    for (auto& b : data)
        b = (juce::uint8) random.nextInt (256);

    // The reference sums run in 32 bits and are cut to 16 only at the end. This is equivalent to
    // cutting at each step, because unsigned addition wraps and higher bits never flow down.
    juce::uint32 a = 0, b = 0;
    for (auto v : data)
    {
        a += v + 31u;
        b += a;
    }
    RollingChecksum whole;
    whole.update (data.data(), data.size());
    EXPECT_EQ ((b << 16) | (a & 0xffffu), whole.getValue());

    // Feeding 16 bytes and then 1 must equal feeding 17 at once, so the state has to carry over
    // between updates wherever the input is cut.
    RollingChecksum pieces;
    pieces.update (data.data(), 16);
    pieces.update (data.data() + 16, 1);
    RollingChecksum seventeen;
    seventeen.update (data.data(), 17);
    EXPECT_EQ (seventeen.getValue(), pieces.getValue());
}

TEST (Adler32Checksum, TextsOfKnownInputs)
{
    Adler32Checksum c;
    EXPECT_EQ ("1", c.toString());
    // The low sum starts at 1 and the high sum at 0, which is why no input gives "1". With 97, 98
    // and 99 the low sum runs 98, 196, 295 (127 hex) and the high sum 98, 294, 589 (24d hex).
    c.update ("abc", 3);
    EXPECT_EQ ("24d0127", c.toString());
}

TEST (JUCEBlowFish, LengthPrefixedBlockRoundTrips)
{
    const char plain[] = { 1, 2, 3, 4, 5 };
    const auto block = JUCEBlowFish::encryptBytes (plain, 5, "secret");
    // Four bytes of big-endian length plus five bytes padded to one eight-byte cipher block make
    // 12. The length prefix is what lets decryption cut the padding off again.
    ASSERT_EQ (12u, block.getSize());
    EXPECT_EQ (0, std::memcmp (block.getData(), "\0\0\0\5", 4));

    auto back = JUCEBlowFish::decryptMemoryBlock (block, "secret");
    ASSERT_NE (nullptr, back);
    EXPECT_EQ (juce::MemoryBlock (plain, 5), *back);
    EXPECT_EQ ("hello", JUCEBlowFish::decryptToString (JUCEBlowFish::encryptBytes ("hello", 5, "k"), "k"));
}

TEST (JUCEBlowFish, EachKeyEnciphersWithItsOwnScheduleWhateverKeyCameBefore)
{
    // A thread keeps the schedule of the key it used last: a key that differs in one byte, or is
    // a prefix of it, must never be taken for it.
    const juce::MemoryBlock plain ("sixteen bytes!!!", 16);
    // The keys differ from "key" in the last byte, by being shorter, or by being longer; the final
    // one repeats the first, after others have been used.
    const char* keys[] = { "key", "kez", "ke", "key\x01", "key" };
    std::vector<juce::MemoryBlock> blocks;
    for (const auto* key : keys)
        blocks.push_back (JUCEBlowFish::encryptMemoryBlock (plain, key));
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        // Two blocks must match exactly when their keys match, here the first and the last. This
        // also requires encryption to be deterministic, with nothing random mixed into the block.
        for (size_t j = 0; j < i; ++j)
            EXPECT_EQ (blocks[i] == blocks[j], std::strcmp (keys[i], keys[j]) == 0) << keys[i] << " after " << keys[j];
        // Deciphered under another key first, then under its own.
        JUCEBlowFish::decryptMemoryBlock (blocks[i], "other");
        auto back = JUCEBlowFish::decryptMemoryBlock (blocks[i], keys[i]);
        ASSERT_NE (nullptr, back) << keys[i];
        EXPECT_EQ (plain, *back) << keys[i];
    }
    // As a schedule made afresh enciphers: the published vector of key 0x0123456789ABCDEF and
    // plain text 0x1111111111111111 (after another key's schedule was the last one used).
    const juce::uint8 key[] = { 0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef };
    const juce::uint8 ones[] = { 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11 };
    const juce::uint8 expected[] = { 0x61, 0xf9, 0xc3, 0x80, 0x22, 0x81, 0xb0, 0x96 };
    // The key is passed with its size because it is raw bytes and not text. The comparison below
    // skips the four-byte length prefix.
    const auto vector = JUCEBlowFish::encryptBytes (ones, 8, JUCEBlowFish::Key (key, sizeof (key)));
    ASSERT_EQ (12u, vector.getSize());
    EXPECT_EQ (0, std::memcmp (static_cast<const char*> (vector.getData()) + 4, expected, 8));
}

TEST (JUCEBlowFish, UnusableBlocksAndKeysGiveNothing)
{
    const auto good = JUCEBlowFish::encryptBytes ("abcdefghij", 10, "key");
    // Copies the good block and overwrites its length prefix, highest byte first. The ten bytes of
    // text occupy 16 bytes of cipher, so a claimed length of 17 is the smallest that exceeds what
    // is present.
    auto withPrefix = [&] (juce::uint32 n) { auto b = good; for (int i = 0; i < 4; ++i) b[i] = (char) (n >> (24 - 8 * i)); return b; };

    // The prefix claims one byte but no cipher block follows it.
    EXPECT_EQ (nullptr, JUCEBlowFish::decryptMemoryBlock (juce::MemoryBlock ("\0\0\0\1", 4), "key"));
    EXPECT_EQ (nullptr, JUCEBlowFish::decryptMemoryBlock (withPrefix (0), "key"));
    EXPECT_EQ (nullptr, JUCEBlowFish::decryptMemoryBlock (withPrefix (17), "key"));
    EXPECT_EQ ("", JUCEBlowFish::decryptToString (withPrefix (17), "key"));

    // Keys outside 1..56 bytes are refused rather than used.
    const std::string longKey (57, 'k');
    EXPECT_TRUE (JUCEBlowFish::encryptBytes ("abc", 3, "").isEmpty());
    EXPECT_TRUE (JUCEBlowFish::encryptBytes ("abc", 3, longKey.c_str()).isEmpty());
    EXPECT_EQ (nullptr, JUCEBlowFish::decryptMemoryBlock (good, longKey.c_str()));
    // 56 bytes is the longest key accepted; one more is refused above.
    EXPECT_FALSE (JUCEBlowFish::encryptBytes ("abc", 3, std::string (56, 'k').c_str()).isEmpty());
}

TEST (JUCEBlowFish, Base64AndBuiltInKeyFormsRoundTrip)
{
    // The literal is split before the e because it is a hex digit and would otherwise be read as
    // part of the \x9f escape.
    const auto text = juce::String (juce::CharPointer_UTF8 ("Gr\xc3\xbc\xc3\x9f" "e \xe2\x80\x93 12\" vinyl"));
    const auto b64 = JUCEBlowFish::encryptStringToBase64 (text, "pw");
    EXPECT_EQ (0, b64.length() % 4);
    EXPECT_EQ (text, JUCEBlowFish::decryptBase64ToString (b64, "pw"));
    // Empty text gives an empty result rather than an enciphered empty block, and base64 with a
    // foreign character deciphers to an empty string.
    EXPECT_EQ ("", JUCEBlowFish::encryptStringToBase64 ("", "pw"));
    EXPECT_EQ ("", JUCEBlowFish::decryptBase64ToString ("YW*j", "pw"));
    EXPECT_FALSE (JUCEBlowFish::encryptStringToEscapedBase64 (text, "pw").containsAnyOf ("+/="));

    const auto chunk = JUCEBlowFish::encryptWithBuiltInKey (text);
    EXPECT_EQ (text, JUCEBlowFish::decryptWithBuiltInKey (chunk));
}

TEST (JUCEBlowFish, Utf16FormIsReadInEitherByteOrder)
{
    const juce::uint8 littleEndian[] = { 0xff, 0xfe, 'h', 0, 'i', 0, 0, 0 };
    const juce::uint8 bigEndian[] = { 0xfe, 0xff, 0, 'h', 0, 'i', 0, 0 };
    // Begins with a zero unit instead of a byte order mark, so the text ends before the h is
    // reached.
    const juce::uint8 empty[] = { 0, 0, 'h', 0 };
    EXPECT_EQ ("hi", JUCEBlowFish::textFromUtf16Form (littleEndian, sizeof (littleEndian)));
    EXPECT_EQ ("hi", JUCEBlowFish::textFromUtf16Form (bigEndian, sizeof (bigEndian)));
    EXPECT_EQ ("", JUCEBlowFish::textFromUtf16Form (empty, sizeof (empty)));
}

TEST (QLAESCrypt, BlockRoundTripsWithTheSamePassword)
{
    juce::MemoryBlock block;
    ASSERT_TRUE (QLAESCrypt::encryptString ("pass", "some library text", block).wasOk());
    // The text has 17 characters, one more than a 16-byte cipher block, so it is padded to two
    // blocks.
    EXPECT_EQ (32u, block.getSize());
    ASSERT_TRUE (QLAESCrypt::decryptMemoryBlock ("pass", block).wasOk());
    EXPECT_EQ ("some library text", block.toString());

    juce::MemoryBlock big (5000);
    juce::Random (7).fillBitsRandomly (big.getData(), big.getSize());
    // Encryption and decryption work in place, so the original is kept aside for the comparison.
    auto copy = big;
    ASSERT_TRUE (QLAESCrypt::encryptMemoryBlock ("p", copy).wasOk());
    EXPECT_NE (big, copy);
    ASSERT_TRUE (QLAESCrypt::decryptMemoryBlock ("p", copy).wasOk());
    EXPECT_EQ (big, copy);
}

TEST (QLAESCrypt, StreamThatStopsYieldingFailsInsteadOfSpinning)
{
    for (bool encrypt : { true, false })
    {
        StalledStream input;
        juce::MemoryOutputStream output;
        // Both directions have to notice that a read returned nothing and report failure, even
        // though the stream still claims 100 bytes.
        const auto result = encrypt ? QLAESCrypt::encryptStream ("pw", input, output)
                                    : QLAESCrypt::decryptStream ("pw", input, output);
        EXPECT_TRUE (result.failed()) << encrypt;
    }
}

TEST (QLAESCrypt, StreamsRoundTripAcrossSeveralBlocks)
{
    juce::MemoryBlock plain (5000);
    juce::Random (3).fillBitsRandomly (plain.getData(), plain.getSize());

    // The false tells JUCE not to copy the data, so plain must outlive this stream. The same holds
    // for cipher and the input stream built on it below.
    juce::MemoryInputStream clearInput (plain, false);
    juce::MemoryOutputStream cipher;
    ASSERT_TRUE (QLAESCrypt::encryptStream ("pass", clearInput, cipher).wasOk());
    // 5000 is not a multiple of 16; the next one is 313 × 16 = 5008.
    EXPECT_EQ (5008u, cipher.getDataSize());   // padded to whole cipher blocks

    juce::MemoryInputStream cipherInput (cipher.getData(), cipher.getDataSize(), false);
    juce::MemoryOutputStream back;
    ASSERT_TRUE (QLAESCrypt::decryptStream ("pass", cipherInput, back).wasOk());
    EXPECT_EQ (plain, back.getMemoryBlock());
}

TEST (AudioChecksum, ExactAndThumbprintTexts)
{
    qltest::TempFolder temp;
    const auto oneFrame = writeWav (temp.child ("one.wav"), 1, 1, false, [] (int, int) { return 0.0f; });
    // The same text that the rolling checksum gives for four zero bytes, so one silent 16-bit
    // frame counts as four bytes and not two.
    EXPECT_EQ ("136007c", audioChecksumForFile (oneFrame, true));

    const auto silentBlock = writeWav (temp.child ("silent.wav"), 1, 2048, false, [] (int, int) { return 0.0f; });
    // This is the rolling sum of two zero bytes: low 31+31 = 62 (3e), high 31+62 = 93 (5d). The
    // 2048 silent frames are thus condensed to two values.
    EXPECT_EQ ("5d003e", audioChecksumForFile (silentBlock, false));

    EXPECT_EQ ("", audioChecksumForFile (temp.child ("missing.wav"), true));
    temp.child ("text.wav").replaceWithText ("not audio");
    EXPECT_EQ ("", audioChecksumForFile (temp.child ("text.wav"), false));
}

TEST (AudioChecksum, AHeaderClaimingMoreThanTheFileHoldsGivesTheChecksumOfWhatItHolds)
{
    // A 16-bit mono WAV whose data chunk claims 2 GB, followed by 64 bytes of audio: read as
    // the claim says, a billion frames of silence; read as the file holds, the 32 frames there,
    // as a whole file of those frames gives them.
    auto wavClaiming = [] (juce::uint32 claimed)
    {
        juce::MemoryOutputStream wav;
        wav.write ("RIFF", 4);
        // The 36 covers what follows the size field apart from the audio: 4 bytes for "WAVE", 24
        // for the format chunk and 8 for the data chunk's header.
        wav.writeInt ((int) (claimed + 36));
        wav.write ("WAVEfmt ", 8);
        wav.writeInt (16);
        // Format 1 is PCM, followed by one channel, 48000 frames a second, 96000 bytes a second, 2
        // bytes a frame and 16 bits a sample. JUCE writes these little-endian, as WAV requires.
        wav.writeShort (1);
        wav.writeShort (1);
        wav.writeInt (48000);
        wav.writeInt (96000);
        wav.writeShort (2);
        wav.writeShort (16);
        wav.write ("data", 4);
        wav.writeInt ((int) claimed);
        for (int i = 0; i < 32; ++i)
            wav.writeShort ((short) (i * 100));
        return wav.getMemoryBlock();
    };

    qltest::TempFolder temp;
    const auto file = temp.child ("claims.wav"), whole = temp.child ("whole.wav");
    const auto claims = wavClaiming (0x7ffff000u), holds = wavClaiming (64);
    ASSERT_TRUE (file.replaceWithData (claims.getData(), claims.getSize()));
    ASSERT_TRUE (whole.replaceWithData (holds.getData(), holds.getSize()));
    for (bool exact : { true, false })
    {
        // Checked first because two empty results would also be equal and would hide a failure to
        // read either file.
        EXPECT_NE (audioChecksumForFile (whole, exact), "") << exact;
        EXPECT_EQ (audioChecksumForFile (file, exact), audioChecksumForFile (whole, exact)) << exact;
    }
}

TEST (AudioChecksum, SecondChannelDoesNotEnterExactChecksum)
{
    qltest::TempFolder temp;
    // Rises from 0 to 0.495 and repeats every 100 frames. Both files share it in the first channel
    // and differ only in the constant level of the second.
    auto ramp = [] (int, int i) { return (float) (i % 100) / 200.0f; };
    const auto a = writeWav (temp.child ("a.wav"), 2, 3000, true, [&] (int c, int i) { return c == 0 ? ramp (c, i) : 0.1f; });
    const auto b = writeWav (temp.child ("b.wav"), 2, 3000, true, [&] (int c, int i) { return c == 0 ? ramp (c, i) : -0.3f; });
    EXPECT_EQ (audioChecksumForFile (a, true), audioChecksumForFile (b, true));
    EXPECT_NE ("", audioChecksumForFile (a, true));
}

TEST (AudioChecksum, ThumbprintIgnoresFirstChannelPeaksBelowSecondChannelPeak)
{
    qltest::TempFolder temp;
    // Same minimum in both files; only the first channel's maximum moves, staying under 0.8.
    const auto a = writeWav (temp.child ("a.wav"), 2, 4096, false, [] (int c, int i) { return c == 1 ? 0.8f : (i % 2 ? 0.1f : -0.2f); });
    // The first channel's maximum rises from 0.1 to 0.5, but the peak over both channels stays at
    // 0.8 and the minimum at -0.2, so the thumbprint must not move.
    const auto b = writeWav (temp.child ("b.wav"), 2, 4096, false, [] (int c, int i) { return c == 1 ? 0.8f : (i % 2 ? 0.5f : -0.2f); });
    EXPECT_EQ (audioChecksumForFile (a, false), audioChecksumForFile (b, false));
}

// A float file's levels may be anything (the fuzz target whole_sound_files found 1.1e29): the
// thumbprint pins what no int holds (every such level counts alike), and a level within full
// scale counts as it always did.
TEST (AudioChecksum, AThumbprintOfLevelsFarPastFullScaleIsMadeAndKeepsTheLevelsWithin)
{
    qltest::TempFolder temp;
    // Float samples are needed because 16-bit ones cannot hold levels beyond full scale. One frame
    // is far above and one far below, so both ends of the range are tested.
    const auto wild = writeWav (temp.child ("wild.wav"), 1, 4096, true, [] (int, int i) { return i == 7 ? 1.1e29f : (i == 9 ? -3.0e30f : 0.25f); });
    const auto pinned = writeWav (temp.child ("pinned.wav"), 1, 4096, true, [] (int, int i) { return i == 7 ? 1.0e20f : (i == 9 ? -1.0e20f : 0.25f); });
    EXPECT_NE (audioChecksumForFile (wild, false), "");
    EXPECT_EQ (audioChecksumForFile (wild, false), audioChecksumForFile (pinned, false));
    const auto plain = writeWav (temp.child ("plain.wav"), 1, 4096, true, [] (int, int) { return 0.25f; });
    // Shows that the pinned extremes still count: without the two wild frames the thumbprint is a
    // different one.
    EXPECT_NE (audioChecksumForFile (plain, false), audioChecksumForFile (wild, false));
}
