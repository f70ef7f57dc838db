/*
 * Combines generated WAV files into one and checks the length, samples, format and metadata of the
 * result. A test first adjusts the options, then makes the transfer over them, starts it with a
 * list of items and waits until the completion callback has come on the message thread; only then
 * does it read the file. The transfer reports through a pointer to the fixture's progress value.
 * Expected lengths follow from one rule: sounds and gaps are added up and rounded up to whole
 * blocks of 512 frames.
 */
#include "../conversion/ConversionTestFixtures.h"

#include "transfer/derived/QLCompositeTransfer.h"

#include <gtest/gtest.h>

namespace
{
using namespace conversiontest;

/** Sound files in one folder, the "composite" options over a transfer folder beside them, and
    a run of the combining that waits for its callback. */
struct CompositeFixture : public ::testing::Test
{
    // Must stay the first member: the two folders below are initialised from it.
    qltest::TempFolder temp;
    juce::File sources = temp.child ("sources");
    juce::File xfer = temp.child ("xfer");
    juce::ValueTree options { "composite" };
    // Starts outside the range from 0 to 1, so a value of 1.0 after a run can only have come from
    // the transfer.
    double progress = -1.0;

    CompositeFixture()
    {
        xfer.createDirectory();
        options.setProperty ("active", "m", nullptr);
        // In seconds: 0.2 makes 9600 frames at 48 kHz.
        options.setProperty ("spacing", 0.2, nullptr);
        options.setProperty ("xferPath", xfer.getFullPathName(), nullptr);
        options.setProperty ("maxchannels", 1, nullptr);
        options.setProperty ("fileType", "wav", nullptr);
        options.setProperty ("filenameScheme", "<Filename:1>", nullptr);
        options.setProperty ("filenameLimit", 62, nullptr);
    }

    // Uses EXPECT, since GoogleTest's ASSERT macros cannot be used in a function that returns a
    // value. A file that could not be written fails the test, but the item is still returned.
    playerAttributes sound (const juce::String& name, int channels, double rate = 48000.0, int frames = 48000, int depth = 16)
    {
        const auto file = sources.getChildFile (name);
        EXPECT_TRUE (writeWavAtDepth (file, channels, frames, rate, depth));
        playerAttributes item;
        item.sourceFile = file;
        item.metadata = recordOf (file);
        return item;
    }

    // Each channel is a sine of its own frequency around an offset of 0.1. The first frame is
    // therefore 0.1 in every channel, which marks where a sound begins, and the channels of one
    // file can be told apart.
    static bool writeWavAtDepth (const juce::File& file, int channels, int frames, double rate, int depth)
    {
        file.getParentDirectory().createDirectory();
        // A JUCE file stream opened on an existing file appends to it, so an old file has to go
        // first.
        file.deleteFile();
        juce::AudioBuffer<float> buffer (channels, frames);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < frames; ++i)
                buffer.setSample (c, i, 0.25f * std::sin ((float) i * 0.01f * (float) (c + 1)) + 0.1f);
        auto stream = file.createOutputStream();
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), rate, (unsigned int) channels,
                                                                                               depth, {}, 0));
        if (writer == nullptr)
            return false;
        // The writer owns the stream once it has been created. On failure it does not, so the
        // release comes after the null check and the stream is deleted either way.
        stream.release();
        // The writer is destroyed on return, which completes the WAV header and closes the file,
        // so callers can read it at once.
        return writer->writeFromAudioSampleBuffer (buffer, 0, frames);
    }

    /** Runs a combine of the items; the file its callback was given (empty for none). */
    juce::File combine (QLCompositeTransfer& transfer, const juce::Array<playerAttributes>& items)
    {
        // Kept apart from the result, because an empty file is a valid answer and could not be
        // told from no answer.
        bool called = false;
        juce::File result;
        transfer.completionCallback = [&] (const juce::File& file)
        {
            EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
            called = true;
            result = file;
        };
        // The callback is set before the start, so that even a run that ends quickly finds it.
        transfer.start (items);
        EXPECT_TRUE (qltest::waitUntil ([&] { return called; }, 60.0));
        return result;
    }

    static std::unique_ptr<juce::AudioFormatReader> readerFor (const juce::File& file)
    {
        return std::unique_ptr<juce::AudioFormatReader> (juce::WavAudioFormat().createReaderFor (file.createInputStream().release(), true));
    }
};

TEST_F (CompositeFixture, TwoMonoSecondsWithSpacingMakeWholeBlocksAndTheirRegions)
{
    options.setProperty ("ferriteregions", true, nullptr);
    options.setProperty ("markers", true, nullptr);
    QLCompositeTransfer transfer (&progress, options);
    // The second name has a dot inside it, which matters for the marker names checked below.
    const auto file = combine (transfer, { sound ("Door.wav", 1), sound ("take.01.wav", 1) });

    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (file.getParentDirectory(), xfer);
    EXPECT_DOUBLE_EQ (progress, 1.0);
    auto reader = readerFor (file);
    ASSERT_NE (reader, nullptr);
    // 48000 + 9600 + 48000 = 105600, rounded up to whole 512-frame blocks.
    EXPECT_EQ (reader->lengthInSamples, 105984);

    auto metadata = transfer.getFirstMetadata();
    ASSERT_NE (metadata, nullptr);
    auto regions = juce::ValueTree::fromXml (metadata->getString ("_Regions"));
    ASSERT_EQ (regions.getNumChildren(), 2);
    // Fractions of the rounded length, not seconds: 48000 / 105984 = 0.4529, 57600 / 105984 =
    // 0.5435 and 105600 / 105984 = 0.9964. The last region ends short of 1 because the padding is
    // not part of it.
    const double expected[2][2] = { { 0.0, 0.4529 }, { 0.5435, 0.9964 } };
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_NEAR ((double) regions.getChild (i).getProperty ("in"), expected[i][0], 0.00005) << i;
        EXPECT_NEAR ((double) regions.getChild (i).getProperty ("out"), expected[i][1], 0.00005) << i;
    }
    // If the text holds a line feed, a carriage return with line feed must occur in it as well.
    // Text on a single line also passes.
    EXPECT_FALSE (metadata->getString ("_Regions").containsChar ('\n') && ! metadata->getString ("_Regions").contains ("\r\n"));

    auto marks = juce::ValueTree::fromXml (metadata->getString ("_MarkerList"));
    ASSERT_EQ (marks.getNumChildren(), 2);
    EXPECT_EQ (marks.getChild (0).getProperty ("id").toString(), "Door");
    // The name is cut at the first dot, not just at the extension: take.01.wav becomes take.
    EXPECT_EQ (marks.getChild (1).getProperty ("id").toString(), "take");
    EXPECT_NEAR ((double) marks.getChild (1).getProperty ("inpoint"), 0.5435, 0.00005);
}

TEST_F (CompositeFixture, SpacingZeroLeavesSilenceOnlyFromTheRounding)
{
    options.setProperty ("spacing", 0.0, nullptr);
    QLCompositeTransfer transfer (&progress, options);
    const auto file = combine (transfer, { sound ("A.wav", 1), sound ("B.wav", 1) });
    auto reader = readerFor (file);
    ASSERT_NE (reader, nullptr);
    // 96000 frames are 187.5 blocks, so 188 blocks are written and the last 256 frames are
    // padding.
    EXPECT_EQ (reader->lengthInSamples, 96256);   // 96000 rounded up

    juce::AudioBuffer<float> audio (1, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, false);
    // The second sound starts right after the first (its first sample is the offset 0.1).
    EXPECT_NEAR (audio.getSample (0, 48000), 0.1f, 0.001f);
    // The last frame of the first sound is about 0.256, so a value near zero here would mean a gap
    // or a lost frame.
    EXPECT_GT (std::abs (audio.getSample (0, 47999)), 0.05f);
    EXPECT_EQ (audio.getMagnitude (0, 96000, 256), 0.0f);
}

TEST_F (CompositeFixture, AMonoSoundFillsEveryChannelOfAStereoResult)
{
    options.setProperty ("maxchannels", 2, nullptr);
    QLCompositeTransfer transfer (&progress, options);
    const auto file = combine (transfer, { sound ("Stereo.wav", 2), sound ("Mono.wav", 1) });
    auto reader = readerFor (file);
    ASSERT_NE (reader, nullptr);
    ASSERT_EQ (reader->numChannels, 2u);

    juce::AudioBuffer<float> audio (2, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    const int monoStart = 48000 + 9600;
    // The step of 997 frames spreads 49 checks over the whole mono sound instead of comparing
    // every frame.
    for (int i = monoStart; i < monoStart + 48000; i += 997)
        ASSERT_EQ (audio.getSample (0, i), audio.getSample (1, i)) << i;
    // The stereo sound keeps its two different channels.
    EXPECT_NE (audio.getSample (0, 1000), audio.getSample (1, 1000));
}

TEST_F (CompositeFixture, LowestPolicyTakesTheLowestRateAndDepthApart)
{
    options.setProperty ("active", "l", nullptr);
    QLCompositeTransfer transfer (&progress, options);
    // Neither source has both minimums: the rate must come from Low.wav and the depth from
    // High.wav, giving 44100 Hz at 16 bits.
    const auto file = combine (transfer, { sound ("High.wav", 1, 48000.0, 48000, 16), sound ("Low.wav", 1, 44100.0, 44100, 24) });

    EXPECT_EQ ((double) transfer.getOverrides().getProperty ("sampleRate"), 44100.0);
    EXPECT_EQ ((int) transfer.getOverrides().getProperty ("bitDepth"), 16);
    auto reader = readerFor (file);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->bitsPerSample, 16u);
}

TEST_F (CompositeFixture, ItemsWithoutAudioAreSkippedAndNothingLeftWritesNothing)
{
    qltest::LogCapture log;
    const auto broken = sources.getChildFile ("Broken.wav");
    sources.createDirectory();
    ASSERT_TRUE (broken.replaceWithText ("not a sound"));
    // Two ways to have no audio: one item has no file at all, the other has a file and a
    // believable rate and depth in its metadata, so only the attempt to decode it shows that it is
    // unusable.
    playerAttributes noAudio, undecodable;
    noAudio.metadata = boost::make_shared<QLCFDictionary>();
    undecodable.sourceFile = broken;
    undecodable.metadata = boost::make_shared<QLCFDictionary>();
    undecodable.metadata->setFloat (48000.0f, "SampleRate");
    undecodable.metadata->setInt (16, "BitDepth");

    {
        // Skipped, the rest combined.
        QLCompositeTransfer transfer (&progress, options);
        const auto file = combine (transfer, { sound ("One.wav", 1), noAudio, undecodable });
        auto reader = readerFor (file);
        ASSERT_NE (reader, nullptr);
        // 48000 frames rounded up to 94 blocks. Skipped items add no spacing: a single gap of 9600
        // frames would already give 57856.
        EXPECT_EQ (reader->lengthInSamples, 48128);
        EXPECT_TRUE (log.contains ("No Audio to load"));
    }
    {
        // Nothing loaded: nothing written, and the callback hears of no file.
        xfer.deleteRecursively();
        xfer.createDirectory();
        QLCompositeTransfer transfer (&progress, options);
        EXPECT_EQ (combine (transfer, { undecodable }), juce::File());
        EXPECT_EQ (xfer.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    }
}

TEST_F (CompositeFixture, AStopWhileLoadingWritesNothingAndCallsNothing)
{
    // Twenty sounds of one second give the thread work to do, so that the stop can reach it before
    // it is done.
    juce::Array<playerAttributes> items;
    for (int i = 0; i < 20; ++i)
        items.add (sound ("S" + juce::String (i) + ".wav", 1));

    // Declared outside the inner block, because the callback refers to it and the message loop is
    // run only after the transfer is gone.
    bool called = false;
    {
        QLCompositeTransfer transfer (&progress, options);
        transfer.completionCallback = [&called] (const juce::File&) { called = true; };
        transfer.start (items);
        transfer.signalThreadShouldExit();
        ASSERT_TRUE (transfer.waitForThreadToExit (60000));
    }
    // Gives a callback that was already posted the chance to arrive; without it the check below
    // could pass too early.
    qltest::runMessageLoopFor (50);
    EXPECT_FALSE (called);
    EXPECT_EQ (xfer.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_LT (progress, 1.0);
}
}
