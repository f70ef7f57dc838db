/*
 * Feeds known sample buffers to the waveform builder and compares the signed bytes it stores. In
 * these tests a processed block adds one pair per channel, the highest sample followed by the
 * lowest, each scaled by 127, rounded and clamped to a signed byte. The later tests cover the
 * static reduction of long blocks and the building of a whole waveform from an audio file.
 */
#include "QLTestSupport.h"

#include "waveform/builder/QLWaveformBuilder.h"
#include "../support/QLWaveformTestAudio.h"

#include <vector>

namespace
{
// Copies a channel's bytes into ints so that a failure prints numbers instead of characters. The
// size is in bytes, two for each pair.
std::vector<int> builderPairs (const QLWaveformBuilder& builder, int channel)
{
    std::vector<int> values;
    const auto* data = builder.getChannelData (channel);
    for (int i = 0; i < builder.getChannelDataSize (channel); ++i)
        values.push_back (data[i]);
    return values;
}

// High values sit on even samples and low ones on odd samples, so with two or more samples the
// block's maximum is high and its minimum is low.
juce::AudioBuffer<float> filledBuffer (int channels, int samples, float high, float low)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, (i % 2) == 0 ? high : low);
    return buffer;
}

TEST (QLWaveformBuilder, SquareWaveGivesFullScalePairsAndClearedBuffersGiveZero)
{
    QLWaveformBuilder builder;
    builder.processBlock (filledBuffer (1, 512, 1.0f, -1.0f));

    auto marked = filledBuffer (1, 512, 0.9f, -0.9f);
    marked.clear();
    // Had these samples been read, 0.7 * 127 = 88.9 would show up as 89. The expected pair 0, 0
    // therefore proves that the clear mark decides, not the memory.
    for (int i = 0; i < 512; ++i)
        const_cast<float*> (marked.getReadPointer (0))[i] = 0.7f;    // a raw write keeps the clear mark
    ASSERT_TRUE (marked.hasBeenCleared());
    builder.processBlock (marked);

    // These values sit next to the rounding edge: 0.004 * 127 = 0.508 gives 1 and 0.0039 * 127 =
    // 0.495 gives 0. In the next block the high is 1.5 after scaling and becomes 2, while -1.5 *
    // 127 = -190.5 is clamped to -128.
    builder.processBlock (filledBuffer (1, 512, 0.004f, 0.0039f));
    builder.processBlock (filledBuffer (1, 512, 0.5f / 127.0f * 3.0f, -1.5f));

    EXPECT_EQ (builderPairs (builder, 0), (std::vector<int> { 127, -127, 0, 0, 1, 0, 2, -128 }));
}

TEST (QLWaveformBuilder, HeaderStaysInsideAndMissingChannelsAreEmpty)
{
    QLWaveformBuilder builder;
    EXPECT_EQ (builder.getChannelDataSize (0), 0);
    EXPECT_TRUE (builder.getChannelBlocks().isEmpty());

    builder.processBlock (filledBuffer (2, 64, 0.5f, -0.25f));
    // Channel 2 is one past the end and -1 lies before the start; both report zero bytes instead
    // of failing.
    EXPECT_EQ (builder.getChannelDataSize (0), 2);
    EXPECT_EQ (builder.getChannelDataSize (2), 0);
    EXPECT_EQ (builder.getChannelDataSize (-1), 0);

    const auto blocks = builder.getChannelBlocks();
    ASSERT_EQ (blocks.size(), 2);
    for (const auto& block : blocks)
    {
        ASSERT_EQ (block->getSize(), 2u);
        // 0.5 * 127 = 63.5 rounds to 64 and -0.25 * 127 = -31.75 rounds to -32.
        EXPECT_EQ ((int) static_cast<const juce::int8*> (block->getData())[0], 64);
        EXPECT_EQ ((int) static_cast<const juce::int8*> (block->getData())[1], -32);
    }
}

TEST (QLWaveformBuilder, WiderBuffersAddChannelsWithFewerPairs)
{
    QLWaveformBuilder builder;
    builder.processBlock (filledBuffer (2, 512, 0.1f, -0.1f));
    builder.processBlock (filledBuffer (2, 512, 0.1f, -0.1f));
    // Channels 2 to 5 first appear in the third block and are not padded for the two they missed.
    // They hold one pair (2 bytes) against three pairs (6 bytes) in channels 0 and 1, so equal
    // offsets in different channels need not mean the same time.
    builder.processBlock (filledBuffer (6, 512, 0.1f, -0.1f));

    ASSERT_EQ (builder.getNumChannels(), 6);
    EXPECT_EQ (builder.getChannelDataSize (0), 6);
    EXPECT_EQ (builder.getChannelDataSize (1), 6);
    for (int c = 2; c < 6; ++c)
        EXPECT_EQ (builder.getChannelDataSize (c), 2) << c;

    builder.clear();
    EXPECT_EQ (builder.getNumChannels(), 0);
}

TEST (QLWaveformBuilder, ReductionKeepsSmallBlocksAndShrinksLargeOnes)
{
    auto makeBlock = [] (size_t size)
    {
        QLWaveformBuilder::Block block (new juce::MemoryBlock (size));
        auto* bytes = static_cast<juce::int8*> (block->getData());
        // Magnitudes grow from 10 to 59 and repeat every 50 bytes, with highs positive and lows
        // negative, so the extremes of a window can be worked out from its byte positions.
        for (size_t i = 0; i < size; ++i)
            bytes[i] = (juce::int8) ((i % 2) == 0 ? 10 + (int) (i % 50) : -10 - (int) (i % 50));
        return block;
    };

    // 8000 bytes is the largest size passed through unchanged; 8001 is the first to be reduced.
    QLWaveformBuilder::Blocks input { makeBlock (8000), makeBlock (8001), makeBlock (80000) };
    const auto reduced = QLWaveformBuilder::reduceBlocks (input);
    ASSERT_EQ (reduced.size(), 3);
    EXPECT_EQ (reduced[0].get(), input[0].get());    // shared, not copied

    for (int i : { 1, 2 })
    {
        const auto size = (int) reduced[i]->getSize();
        // Roughly 8000 windows of two bytes each come out whatever the input length, so the
        // 8001-byte block ends up about twice as long as it was. The tolerance leaves room for
        // rounding in the window count.
        EXPECT_NEAR (size, 16000, 4) << i;
        EXPECT_EQ (size % 2, 0);
        const auto* bytes = static_cast<const juce::int8*> (reduced[i]->getData());
        // The first window starts from 0; highs keep the highest byte of the window.
        EXPECT_LE ((int) bytes[1], 0);
        EXPECT_GE ((int) bytes[0], 10);
    }
    // A ratio of ten folds ten bytes (five pairs) into each window.
    const auto* tenfold = static_cast<const juce::int8*> (reduced[2]->getData());
    // Output bytes 2 and 3 belong to the second window, input bytes 10 to 19. Its highest even
    // byte is at 18, giving 28, and its lowest odd byte is at 19, giving -29.
    EXPECT_EQ ((int) tenfold[2], 10 + 18);
    EXPECT_EQ ((int) tenfold[3], -10 - 19);
}

TEST (QLWaveformBuilder, BuildsWholeWavAndFlacFilesInBlocksOf2048Frames)
{
    qltest::TempFolder folder;
    qlwavetest::ScopedSupportFolder support (folder.child ("support"));
    const double rate = 44100.0;
    // Ten full blocks and a remainder of 100 frames make at least 11 pairs, or 22 bytes. The upper
    // bound of 26 allows two more pairs.
    const juce::int64 frames = 2048 * 10 + 100;
    for (const auto* name : { "stereo.wav", "stereo.flac" })
    {
        const auto file = folder.child (name);
        ASSERT_TRUE (qlwavetest::writeAudioFile (file, 2, rate, frames,
                                                 [] (int channel, juce::int64 frame)
                                                 { return channel == 0 ? ((frame % 64) < 32 ? 0.5f : -0.5f) : 0.0f; }));
        const auto builder = QLWaveformBuilder::buildFromFile (file.getFullPathName());
        ASSERT_EQ (builder->getNumChannels(), 2) << name;
        EXPECT_GE (builder->getChannelDataSize (0), 22) << name;
        EXPECT_LE (builder->getChannelDataSize (0), 26) << name;
        const auto* left = builder->getChannelData (0);
        EXPECT_EQ ((int) left[0], 64) << name;
        EXPECT_EQ ((int) left[1], -64) << name;
        EXPECT_EQ ((int) builder->getChannelData (1)[0], 0) << name;
    }

    // A missing or undecodable file still yields a builder that can be dereferenced, just one with
    // no channels.
    EXPECT_EQ (QLWaveformBuilder::buildFromFile (folder.child ("missing.wav").getFullPathName())->getNumChannels(), 0);
    folder.child ("text.wav").replaceWithText ("not audio");
    EXPECT_EQ (QLWaveformBuilder::buildFromFile (folder.child ("text.wav").getFullPathName())->getNumChannels(), 0);
}
}
