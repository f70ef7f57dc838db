/*
 * Makes FLAC files with the sox and flac command line tools and compares what the reader returns
 * with flac's own decoding of the same file. The expected samples are taken before a test alters
 * the file, because a changed length or a damaged frame would alter flac's answer too. Samples are
 * compared interleaved and left-justified to 32 bits, so 16 and 24 bit files go through the same
 * comparison. The tests cover whole reads, seeks on one reader, streams that break off or are
 * damaged, and input that is not FLAC.
 */
#include "QLTestSupport.h"
#include "ExternalTool.h"

#include "foundation/audio/QLFLACAudioFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include <unistd.h>

// FLAC files that sox and the flac encoder made, read by the program's FLAC reader and judged
// against the flac decoder's own output: whole files sample for sample, files whose frames end
// before their STREAMINFO length or hold a damaged frame as failed reads.
namespace
{
struct FlacCase
{
    int rate, bits, channels;
};

/** A second and a bit of two sines (so no frame is all alike), encoded by flac. */
juce::File makeFlac (const qltest::TempFolder& folder, const FlacCase& c, const juce::String& name, double seconds = 1.3)
{
    // Files are named after the caller's name and are overwritten if they exist, so a test that
    // keeps several at once needs a different name for each.
    const auto wav = folder.child (name + ".wav");
    const auto flac = folder.child (name + ".flac");
    // The -D switch turns off sox's dithering, which would otherwise add random noise to the
    // samples.
    qltest::runToolOrFail ({ "sox", "-D", "-r", juce::String (c.rate), "-n", "-b", juce::String (c.bits), "-c", juce::String (c.channels),
           wav.getFullPathName(), "synth", juce::String (seconds), "sine", "997", "sine", "1499", "gain", "-3" });
    qltest::runToolOrFail ({ "flac", "--silent", "--force", "-o", flac.getFullPathName(), wav.getFullPathName() });
    return flac;
}

/** The flac decoder's samples, interleaved, left-justified to 32 bits as the reader gives them. */
std::vector<int32_t> decodedByFlac (const qltest::TempFolder& folder, const juce::File& flac, int bits)
{
    // The raw file has a fixed name and is overwritten by the next call; the samples returned are
    // a copy in memory and stay valid.
    const auto raw = folder.child ("decoded.raw");
    qltest::runToolOrFail ({ "flac", "--silent", "--force", "--decode", "--force-raw-format", "--endian=little", "--sign=signed",
           "-o", raw.getFullPathName(), flac.getFullPathName() });
    juce::MemoryBlock bytes;
    raw.loadFileAsData (bytes);
    const auto width = (size_t) bits / 8;
    const auto* data = static_cast<const uint8_t*> (bytes.getData());
    std::vector<int32_t> samples (bytes.getSize() / width);
    // Builds each sample from its little-endian bytes, shifted up so that the last byte lands in
    // bits 24 to 31. For 24 bits the width is 3 and the shifts are 8, 16 and 24, so bytes 56 34 12
    // become 0x12345600. For 16 bits the shifts are 16 and 24, and 34 12 becomes 0x12340000. The
    // sum is kept unsigned until the end, so the sign bit is set without signed overflow.
    for (size_t i = 0; i < samples.size(); ++i)
    {
        uint32_t value = 0;
        for (size_t b = 0; b < width; ++b)
            value |= (uint32_t) data[i * width + b] << (8 * (b + 4 - width));
        samples[i] = (int32_t) value;
    }
    return samples;
}

// The reader outlives the local format object. The final true hands the stream over even on
// failure: it is deleted if no reader can be made.
std::unique_ptr<juce::AudioFormatReader> open (const juce::File& file)
{
    QLFLACAudioFormat format;
    return std::unique_ptr<juce::AudioFormatReader> (format.createReaderFor (new juce::FileInputStream (file), true));
}

/** Frames [start, start + count) of every channel, interleaved; ok says whether every read held. */
std::vector<int32_t> readFrames (juce::AudioFormatReader& reader, juce::int64 start, int count, bool& ok, int block = 1000)
{
    const int channels = (int) reader.numChannels;
    std::vector<int32_t> interleaved;
    // One buffer per channel, since readSamples fills channels separately. The outer vector must
    // not grow after this, because pointers keeps the address of each buffer.
    std::vector<std::vector<int>> planes ((size_t) channels, std::vector<int> ((size_t) block));
    std::vector<int*> pointers;
    for (auto& plane : planes)
        pointers.push_back (plane.data());
    ok = true;
    for (int done = 0; done < count; done += block)
    {
        const int n = juce::jmin (block, count - done);
        // The read stands before "&& ok" so that it still runs after an earlier block has failed.
        // With the operands swapped, the first failure would stop later reads, and the tests on
        // damaged files would no longer exercise them.
        ok = reader.readSamples (pointers.data(), channels, 0, start + done, n) && ok;
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
                interleaved.push_back (planes[(size_t) c][(size_t) i]);
    }
    return interleaved;
}

/** Rewrites STREAMINFO's total_samples (36 bits) in a file flac wrote, STREAMINFO first. */
void setStreamInfoLength (const juce::File& flac, juce::uint64 frames)
{
    // The ASSERT macros return from the function on failure, so this helper has to return void.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (flac.loadFileAsData (bytes));
    ASSERT_EQ (juce::String (static_cast<const char*> (bytes.getData()), 4), "fLaC");
    auto* info = static_cast<uint8_t*> (bytes.getData()) + 8;   // past the marker and the block header
    // The 36-bit length starts in the low four bits of byte 13 and goes on through bytes 14 to 17,
    // highest byte first. The upper four bits belong to the sample size and are kept. A length of
    // 93,200 (0x16C10) gives a low nibble of 0 and then 00 01 6C 10.
    info[13] = (uint8_t) ((info[13] & 0xf0) | ((frames >> 32) & 0x0f));
    for (int i = 0; i < 4; ++i)
        info[14 + i] = (uint8_t) (frames >> (8 * (3 - i)));
    ASSERT_TRUE (flac.replaceWithData (bytes.getData(), bytes.getSize()));
}
}

TEST (FLACDecoding, WholeFilesReadAsTheFlacDecoderGivesThemWithTheirFormat)
{
    const FlacCase cases[] = {
        { 44100, 16, 1 }, { 44100, 16, 2 }, { 48000, 24, 1 }, { 48000, 24, 2 }, { 96000, 24, 2 }, { 8000, 16, 2 },
    };
    qltest::TempFolder folder;
    int row = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, " + juce::String (c.bits) + " bit, " + juce::String (c.channels) + " ch");
        const auto flac = makeFlac (folder, c, "take" + juce::String (row++));
        // Decoded before the loop below sets the length to 0, so both rounds are judged against
        // the untouched file.
        const auto theirs = decodedByFlac (folder, flac, c.bits);
        const auto frames = (juce::int64) theirs.size() / c.channels;
        // Guards the comparison itself: 44,100 Hz for 1.3 s has to give 57,330 frames, so a short
        // decode cannot pass as the truth.
        ASSERT_EQ (frames, (juce::int64) std::llround (c.rate * 1.3));

        // STREAMINFO's length, and the length counted from the frames where it gives none.
        for (const bool lengthGiven : { true, false })
        {
            SCOPED_TRACE (lengthGiven ? "length given" : "no length given");
            // In STREAMINFO a length of 0 means unknown. The rewrite stays in the file, which is
            // why the round with the length given comes first.
            if (! lengthGiven)
                setStreamInfoLength (flac, 0);
            auto reader = open (flac);
            ASSERT_NE (reader, nullptr);
            EXPECT_EQ (reader->getFormatName(), "FLAC file");
            EXPECT_EQ (reader->lengthInSamples, frames);
            EXPECT_EQ (reader->sampleRate, (double) c.rate);
            EXPECT_EQ (reader->bitsPerSample, (unsigned int) c.bits);
            EXPECT_EQ (reader->numChannels, (unsigned int) c.channels);
            EXPECT_FALSE (reader->usesFloatingPointData);
            EXPECT_EQ (reader->metadataValues.size(), 0);

            bool ok = false;
            EXPECT_TRUE (readFrames (*reader, 0, (int) frames, ok) == theirs);
            EXPECT_TRUE (ok);

            // What the framework's own reader gives, to the sample.
            juce::FlacAudioFormat framework;
            std::unique_ptr<juce::AudioFormatReader> before (framework.createReaderFor (new juce::FileInputStream (flac), true));
            ASSERT_NE (before, nullptr);
            EXPECT_EQ (before->lengthInSamples, frames);
            EXPECT_EQ (before->bitsPerSample, reader->bitsPerSample);
            EXPECT_TRUE (readFrames (*before, 0, (int) frames, ok) == theirs);

            // Past the end is silence, and no failure.
            const auto after = readFrames (*reader, frames - 10, 100, ok);
            EXPECT_TRUE (ok);
            EXPECT_TRUE (std::equal (after.begin(), after.begin() + 10 * c.channels, theirs.end() - 10 * c.channels));
            EXPECT_TRUE (std::all_of (after.begin() + 10 * c.channels, after.end(), [] (int32_t s) { return s == 0; }));
        }
    }
}

TEST (FLACDecoding, ASeekAnywhereReadsWhatAStraightReadGives)
{
    qltest::TempFolder folder;
    const auto flac = makeFlac (folder, { 48000, 24, 2 }, "take", 3.0);
    const auto theirs = decodedByFlac (folder, flac, 24);
    auto reader = open (flac);
    ASSERT_NE (reader, nullptr);
    const auto frames = reader->lengthInSamples;

    // Forward and back, inside a frame, on frame edges (flac's frames are 4,096 long), near the end.
    const juce::int64 starts[] = { 100000, 0, 1, 4095, 4096, 70000, 12345, 69000, frames - 700, 4000, 0 };
    // One reader serves all the starts in turn, so whatever a read leaves buffered is there when
    // the next one seeks. The jump to 4000 follows a read that ran past the end.
    for (const auto start : starts)
    {
        SCOPED_TRACE ("from frame " + juce::String (start));
        bool ok = false;
        // Reading 5,000 frames is more than one FLAC frame of 4,096, and blocks of 700 do not line
        // up with frame edges, so decoded frames have to be carried over between reads.
        const auto ours = readFrames (*reader, start, 5000, ok, 700);
        EXPECT_TRUE (ok);
        // Counts the values that lie inside the file, two per frame. From frames - 700 that is
        // 1,400 values; the rest of the read is past the end and is not compared here.
        const auto held = (size_t) juce::jmin ((juce::int64) 5000, frames - start) * 2;
        ASSERT_GE (ours.size(), held);
        EXPECT_TRUE (std::equal (ours.begin(), ours.begin() + (long) held, theirs.begin() + (long) (start * 2)));
    }
}

TEST (FLACDecoding, FramesEndingBeforeTheirLengthOrDamagedFailTheReadInsteadOfGivingSilence)
{
    qltest::TempFolder folder;
    const FlacCase format { 44100, 16, 2 };

    enum class Damage { truncated, lengthOverstated, frameCorrupted };
    for (const auto damage : { Damage::truncated, Damage::lengthOverstated, Damage::frameCorrupted })
    {
        SCOPED_TRACE ((int) damage);
        const auto flac = makeFlac (folder, format, "take" + juce::String ((int) damage), 2.0);
        // Decoded while the file is still whole, to give the truth for the part before the damage.
        const auto whole = decodedByFlac (folder, flac, 16);
        const auto frames = (juce::int64) whole.size() / 2;
        const auto size = flac.getSize();
        // Cutting to two fifths of the bytes leaves STREAMINFO claiming the full length, so the
        // reader learns of the loss when the frames run out.
        if (damage == Damage::truncated)
            ASSERT_EQ (::truncate (flac.getFullPathName().toRawUTF8(), (off_t) (size * 2 / 5)), 0);
        else if (damage == Damage::lengthOverstated)
            setStreamInfoLength (flac, (juce::uint64) frames + 5000);
        else
        {
            juce::MemoryBlock bytes;
            ASSERT_TRUE (flac.loadFileAsData (bytes));
            // An XOR with a non-zero value is certain to change the byte. At three fifths of the
            // file it lies well inside the audio frames.
            static_cast<uint8_t*> (bytes.getData())[size * 3 / 5] ^= 0x5a;
            ASSERT_TRUE (flac.replaceWithData (bytes.getData(), bytes.getSize()));
        }

        // Must exist before the reader is opened, so that a message logged at any point of its
        // life is counted.
        qltest::LogCapture log;
        auto reader = open (flac);
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->lengthInSamples, damage == Damage::lengthOverstated ? frames + 5000 : frames);

        // The sound before the damage reads as it is.
        bool ok = false;
        // These 20,000 frames are under a quarter of the two seconds (88,200 frames), well ahead
        // of the cut at two fifths and the changed byte at three fifths.
        const auto start = readFrames (*reader, 0, 20000, ok);
        EXPECT_TRUE (ok);
        EXPECT_TRUE (std::equal (start.begin(), start.end(), whole.begin()));

        // A read on to the end fails, and so does a seek into the part that is missing.
        readFrames (*reader, 0, (int) reader->lengthInSamples, ok);
        EXPECT_FALSE (ok);
        // With an overstated length of 93,200 the seek goes to 90,200, past the 88,200 frames that
        // exist. In the corrupted file the frames near the end are intact, so a failure there is
        // not asked for.
        if (damage != Damage::frameCorrupted)
        {
            readFrames (*reader, reader->lengthInSamples - 3000, 1000, ok);
            EXPECT_FALSE (ok);
        }
        // Many blocks fail above, yet one line is expected per reader: the failure is reported
        // once and not for each read.
        int failures = 0;
        for (const auto& line : log.lines())
            failures += line.startsWith ("FLAC decoding failed: ") ? 1 : 0;
        EXPECT_EQ (failures, 1) << log.lines().joinIntoString ("\n");
    }
}

TEST (FLACDecoding, AStreamThatIsNoFlacIsRefusedAndLeftWhereItWas)
{
    static const char notFlac[] = "RIFF\x24\0\0\0WAVEfmt and then nothing that a FLAC decoder could sync to";
    for (const bool deleteIt : { false, true })
    {
        // The size comes from sizeof because the text has zero bytes inside it, where a string
        // length would stop short.
        auto* stream = new juce::MemoryInputStream (notFlac, sizeof (notFlac), true);
        // Starting at 4 instead of 0 tells a return to the earlier position apart from a plain
        // rewind.
        ASSERT_TRUE (stream->setPosition (4));
        QLFLACAudioFormat format;
        EXPECT_EQ (format.createReaderFor (stream, deleteIt), nullptr);
        // With deleteIt true the format has already deleted the stream, so the pointer must not be
        // touched; otherwise it still belongs to the test.
        if (! deleteIt)
        {
            EXPECT_EQ (stream->getPosition(), 4);
            delete stream;
        }
    }
}
