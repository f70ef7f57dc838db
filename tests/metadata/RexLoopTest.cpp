#include "QLTestSupport.h"

#include "foundation/values/QLCFDictionary.h"
#include "metadata/QLMetadataChunkReaders.h"
#include "metadata/formats/QLRexReader.h"
#include "metadata/services/RexAudioSource.h"
#include "platform/rex/RexLibrary.h"
#include "scanning/services/QLAudioScanner.h"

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
