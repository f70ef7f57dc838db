#include "QLTestSupport.h"

#include "foundation/values/QLCFDictionary.h"
#include "metadata/QLMetadataChunkReaders.h"
#include "metadata/formats/QLRexReader.h"
#include "metadata/rex/RexAudioSource.h"
#include "metadata/rex/RexLoop.h"
#include "platform/rex/RexLibrary.h"
#include "scanning/gateway/QLAudioScanner.h"

#include <tuple>

namespace
{
struct RexTestSlice { int position; int frames; float level; };

juce::File rexTestLoop (const juce::File& file, int channels, int rate, int tempo, int length,
                        std::initializer_list<RexTestSlice> slices, const char* name = "Loop maker", const char* text = "free text")
{
    juce::MemoryOutputStream out;
    out.write ("QLRX", 4);
    for (int v : { channels, rate, (int) slices.size(), tempo, length, 24 })
        out.writeInt (v);
    for (auto& s : slices)
    {
        out.writeInt (s.position);
        out.writeInt (s.frames);
        out.writeFloat (s.level);
    }
    out.write (name, std::strlen (name) + 1);
    out.write (text, std::strlen (text) + 1);
    file.replaceWithData (out.getData(), out.getDataSize());
    return file;
}

/** The stand-in library loaded for the fixture's life, as the start-up code's reader keeps it. */
struct RexFixture : ::testing::Test
{
    RexFixture()
    {
        QLMetadataChunkReaders::install();
        const auto library = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                                 .getParentDirectory().getChildFile ("libqlrextest.so");
        qlrex::setLibraryPath (library.getFullPathName().toStdString());
        keeper = std::make_unique<QLRexReader> (juce::File(), "REX ");
    }
    ~RexFixture() override
    {
        keeper.reset();
        qlrex::setLibraryPath ({});
    }

    std::unique_ptr<QLRexReader> keeper;
    qltest::TempFolder temp;
};

TEST_F (RexFixture, LoopPropertiesTempoAndCreatorTexts)
{
    ASSERT_EQ (1, keeper->getLibraryStatus());
    const auto file = rexTestLoop (temp.child ("beat.rx2"), 2, 44100, 120000, 61440, { { 0, 100, 0.5f } });
    const auto record = QLAudioScanner (file).getMetadata();
    ASSERT_NE (nullptr, record);
    EXPECT_EQ (88200, record->getInt64 ("TotalFrames"));
    EXPECT_DOUBLE_EQ (2.0, record->getDouble ("_Time"));
    EXPECT_EQ (44100, record->getInt ("SampleRate"));
    EXPECT_EQ (2, record->getInt ("Channels"));
    EXPECT_FLOAT_EQ (120.0f, record->getFloat ("BPM"));
    // The five creator fields joined by blanks, the empty ones included.
    EXPECT_EQ ("Loop maker    free text", record->getString ("Notes"));
}

TEST_F (RexFixture, MonoLoopsPlayOnBothChannelsAndOverlappingSlicesMix)
{
    // Slice 1 starts at frame 44100 * 1000 * 256 / (120000 * 256) = 367 and overlaps slice 0.
    const auto file = rexTestLoop (temp.child ("mono.rex"), 1, 44100, 120000, 2560,
                                   { { 0, 400, 0.25f }, { 256, 200, 0.5f }, { 512, 10, 0.1f }, { 768, 10, 0.1f } });
    RexAudioSource source (file);
    ASSERT_GT (source.getTotalLength(), 0);

    juce::AudioBuffer<float> out (2, 512);
    source.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, 512));
    EXPECT_FLOAT_EQ (0.25f, out.getSample (0, 10));
    EXPECT_FLOAT_EQ (0.25f, out.getSample (1, 10));
    EXPECT_FLOAT_EQ (0.75f, out.getSample (0, 380));

    const auto cues = source.getCueList();
    ASSERT_EQ (4, cues.getNumProperties());
    int previous = -1;
    for (int i = 0; i < 4; ++i)
    {
        const int start = cues.getProperty (juce::String (i));
        EXPECT_GT (start, previous);
        previous = start;
    }
}

TEST_F (RexFixture, ReadsStopAtTheEndAndPositionsAreClamped)
{
    const auto file = rexTestLoop (temp.child ("stereo.rex"), 2, 44100, 120000, 2560, { { 0, 4000, 0.5f } });
    RexAudioSource source (file);
    const auto total = source.getTotalLength();
    ASSERT_GT (total, 10);

    juce::AudioBuffer<float> out (2, 512);
    out.clear();
    source.setNextReadPosition (total - 10);
    source.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, 512));
    EXPECT_FLOAT_EQ (0.5f, out.getSample (0, 9));
    EXPECT_FLOAT_EQ (-0.5f, out.getSample (1, 9));
    EXPECT_FLOAT_EQ (0.0f, out.getSample (0, 10));
    EXPECT_EQ (total, source.getNextReadPosition());
    out.applyGain (0.0f);
    out.setSample (0, 0, 1.0f);
    source.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, 512));
    EXPECT_FLOAT_EQ (0.0f, out.getSample (0, 0));

    source.setNextReadPosition (-5);
    EXPECT_EQ (0, source.getNextReadPosition());
    source.setNextReadPosition (total + 100);
    EXPECT_EQ (total, source.getNextReadPosition());
}

TEST_F (RexFixture, LoopsAtOtherRatesArePlacedAtTheOutputRateWithoutGaps)
{
    // Two back-to-back slices of a 48 kHz loop, each rendered to its length at 44.1 kHz: half a
    // beat is 367 output frames, the whole loop 735.
    const auto file = rexTestLoop (temp.child ("48k.rex"), 1, 48000, 120000, 512, { { 0, 367, 0.5f }, { 256, 368, 0.5f } });
    RexAudioSource source (file);
    EXPECT_EQ (735, source.getTotalLength());
    juce::AudioBuffer<float> out (2, 735);
    source.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, 735));
    for (int i = 0; i < 735; ++i)
        ASSERT_FLOAT_EQ (0.5f, out.getSample (0, i)) << i;

    // The reader still reports the loop's own rate.
    QLRexReader reader (file, "REX ");
    EXPECT_EQ (48000, (int) reader.getTechnicalValues().getProperty ("SampleRate"));
}

// Loops whose values are damaged, as the library hands them on (the fuzz target rex_loop found the
// raw ones): lengths out of range read as 0, slices outside the loop are left out, texts that are
// not UTF-8 read as ISO-8859-1, and nothing is allocated at the sizes claimed.
TEST_F (RexFixture, DamagedLoopValuesGiveEmptyOrCutLoopsNeverFaults)
{
    const auto loopBytes = [this] (const char* name, const char* bytes, size_t size)
    {
        const auto file = temp.child (name);
        file.replaceWithData (bytes, size);
        return file;
    };

    // Creator texts of bytes that are not UTF-8.
    const auto latin = rexTestLoop (temp.child ("latin.rx2"), 2, 44100, 120000, 512, { { 0, 10, 0.5f } }, "Caf\xe9", "\xff\xfe");
    EXPECT_EQ (juce::String::fromUTF8 ("Caf\xc3\xa9    \xc3\xbf\xc3\xbe"), QLAudioScanner (latin).getMetadata()->getString ("Notes"));

    // A length of over two hours at 1 BPM (more than five minutes) and a negative one read as no
    // frames; the slice still plays.
    for (const auto& [name, tempo, length] : { std::tuple<const char*, int, int> { "long.rx2", 1000, 2000000 },
                                               std::tuple<const char*, int, int> { "negative.rx2", 120000, -512 } })
    {
        SCOPED_TRACE (name);
        const auto file = rexTestLoop (temp.child (name), 2, 44100, tempo, length, { { 0, 10, 0.5f } });
        EXPECT_EQ (0, QLAudioScanner (file).getMetadata()->getInt64 ("TotalFrames"));
        EXPECT_EQ (10, RexAudioSource (file).getTotalLength());
    }

    // Slices before the loop are left out; a slice longer than its budget refuses the loop.
    {
        const auto file = rexTestLoop (temp.child ("before.rx2"), 1, 44100, 120000, 512, { { -256, 100, 0.5f }, { 0, 100, 0.25f } });
        RexAudioSource source (file);
        EXPECT_EQ (1, source.getCueList().getNumProperties());
        EXPECT_TRUE (source.getCueList().hasProperty ("1"));
        const auto huge = rexTestLoop (temp.child ("huge.rx2"), 2, 44100, 120000, 512, { { 0, 2147483647, 0.5f } });
        EXPECT_EQ (0, RexAudioSource (huge).getTotalLength());
    }

    // 100 slices claimed, one present: the stand-in describes the first 64 (as zeros after the
    // first) and no more; the others are left out.
    {
        juce::MemoryOutputStream out;
        out.write ("QLRX", 4);
        for (int v : { 1, 44100, 100, 120000, 512, 24 })
            out.writeInt (v);
        out.writeInt (0);
        out.writeInt (100);
        out.writeFloat (0.5f);
        const auto file = loopBytes ("claimed.rx2", static_cast<const char*> (out.getData()), out.getDataSize());
        RexAudioSource source (file);
        EXPECT_EQ (64, source.getCueList().getNumProperties());
        EXPECT_FALSE (source.getCueList().hasProperty ("64"));
    }

    // 20000 slices claimed, none present: the loop is refused, its properties still read.
    {
        juce::MemoryOutputStream out;
        out.write ("QLRX", 4);
        for (int v : { 2, 44100, 20000, 120000, 512, 24 })
            out.writeInt (v);
        const auto file = loopBytes ("many.rx2", static_cast<const char*> (out.getData()), out.getDataSize());
        EXPECT_EQ (0, RexAudioSource (file).getTotalLength());
        EXPECT_EQ (44100, QLAudioScanner (file).getMetadata()->getInt ("SampleRate"));
    }

    // The fuzzer's own inputs: creator texts of bytes 0xFB, a slice at a negative position, and
    // 32511 channels with a slice count near 2^31.
    const struct { const char* name; const char* bytes; size_t size; } found[] = {
        { "texts.rx2", "\x51\x4c\x52\x58\xff\xff\xff\xff\xfa\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xfb\xfb\xfb\xfb"
                       "\xfb\xfb\xfb\xfb\xfb\xfb\xfb\xfb\xfb\xfb\xfb\x00\xfb\xfb\xfb\xfb\xfb\x00\x00", 43 },
        { "position.rx2", "\x51\x4c\x52\x58\x01\x00\x00\x00\x80\xbb\x00\x00\x03\x00\x00\x00\x90\x5f\x01\x00\x00\x78"
                          "\x00\x00\x18\x00\x00\x00\x00\xbf\x00\x64\x00\x00\x0a\x00\x00\x00\x00\x00\x80\x3f\x00\x00", 44 },
        { "channels.rx2", "\x51\x4c\x52\x58\xff\x7e\x00\x00\x00\x00\x00\x00\x67\x00\xff\xff\xff\xff\xff\xff\xff\xff"
                          "\xff\x00\x51\x4c\x52\x58\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\x00\x51\xff\xff\xff"
                          "\xff\xff\xff\xff\xff", 49 },
    };
    for (const auto& f : found)
    {
        SCOPED_TRACE (f.name);
        const auto file = loopBytes (f.name, f.bytes, f.size);
        const auto record = QLAudioScanner (file).getMetadata();
        ASSERT_NE (nullptr, record);
        EXPECT_TRUE (record->hasKey ("TotalFrames"));
        RexAudioSource source (file);
        juce::AudioBuffer<float> out (2, 64);
        source.getNextAudioBlock (juce::AudioSourceChannelInfo (out));
        EXPECT_LE (source.getTotalLength(), (juce::int64) (RexAudioSource::outputRate * RexLoop::maxSeconds));
    }
}

TEST (RexLibraryMissing, NoLibraryMeansNoLoopAndNoLength)
{
    qltest::TempFolder temp;
    qlrex::setLibraryPath (temp.child ("missing.so").getFullPathName().toStdString());
    const auto file = rexTestLoop (temp.child ("beat.rex"), 2, 44100, 120000, 61440, { { 0, 100, 0.5f } });
    {
        QLRexReader reader (file, "REX ");
        EXPECT_EQ (0, reader.getLibraryStatus());
        EXPECT_FALSE (reader.readAudioProperties());
        RexAudioSource source (file);
        EXPECT_EQ (0, source.getTotalLength());
    }
    qlrex::setLibraryPath ({});
}
}
