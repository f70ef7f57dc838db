/*
 * Two sources that play from a sample buffer are read through the common juce::AudioSource
 * interface and must give the same audio. Most buffers hold numbered samples, so a value read back
 * tells its position. Where silence matters, the destination is first filled with 7, which
 * separates samples written as zero from samples left alone.
 */
#include "../../SamplerTestSupport.h"

#include "sampler/engine/loading/QLSampleBufferAudioSource.h"
#include "sampler/engine/loading/QLSampleBufferPositionableAudioSource.h"

namespace
{
std::shared_ptr<juce::AudioBuffer<float>> numbered (int channels, int n)
{
    auto b = std::make_shared<juce::AudioBuffer<float>> (channels, n);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < n; ++i)
            b->setSample (c, i, (float) (i + 1) + 10000.0f * (float) c);
    return b;
}

void fill (juce::AudioBuffer<float>& b, float v)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        juce::FloatVectorOperations::fill (b.getWritePointer (c), v, b.getNumSamples());
}
}

TEST (QLSampleBufferSources, ABlockNearTheEndGetsWhatRemainsThenSilence)
{
    auto buffer = numbered (1, 1000);
    QLSampleBufferPositionableAudioSource positionable (buffer);
    positionable.setNextReadPosition (900);
    // This source gets a bare pointer, so the shared buffer has to stay alive as long as the
    // source is read.
    QLSampleBufferAudioSource plain (buffer.get());
    plain.prepareToPlay (512, 48000.0);
    // Reading 900 samples into a throwaway buffer brings the plain source to the position that the
    // other one was given directly.
    juce::AudioBuffer<float> skip (1, 900);
    plain.getNextAudioBlock (juce::AudioSourceChannelInfo (skip));

    for (juce::AudioSource* source : { (juce::AudioSource*) &positionable, (juce::AudioSource*) &plain })
    {
        juce::AudioBuffer<float> block (1, 512);
        fill (block, 7.0f);
        source->getNextAudioBlock (juce::AudioSourceChannelInfo (block));
        EXPECT_EQ (block.getSample (0, 0), 901.0f);
        EXPECT_EQ (block.getSample (0, 99), 1000.0f);
        // From 900 only 1000 - 900 = 100 samples remain, so the other 512 - 100 = 412 must be
        // overwritten with zeros.
        EXPECT_EQ (block.getMagnitude (0, 100, 412), 0.0f);

        fill (block, 7.0f);
        source->getNextAudioBlock (juce::AudioSourceChannelInfo (block));
        EXPECT_EQ (block.getMagnitude (0, 0, 512), 0.0f);
    }
    EXPECT_EQ (positionable.getNextReadPosition(), 1000);
    EXPECT_EQ (plain.getPosition(), 1000);

    // The plain source starts again when prepared.
    plain.prepareToPlay (512, 48000.0);
    juce::AudioBuffer<float> block (1, 4);
    plain.getNextAudioBlock (juce::AudioSourceChannelInfo (block));
    EXPECT_EQ (block.getSample (0, 0), 1.0f);
}

TEST (QLSampleBufferSources, PositionsAreLimitedAndLoopingIsOnlyReported)
{
    QLSampleBufferPositionableAudioSource source (numbered (2, 1000));
    struct Case { juce::int64 asked, got; };
    // The length itself is a legal position and means the end, so 2000 becomes 1000 and not 999.
    for (const auto& c : { Case { -5, 0 }, Case { 2000, 1000 }, Case { 250, 250 } })
    {
        source.setNextReadPosition (c.asked);
        EXPECT_EQ (source.getNextReadPosition(), c.got) << c.asked;
    }
    EXPECT_EQ (source.getTotalLength(), 1000);

    EXPECT_FALSE (source.isLooping());
    source.setLooping (true);
    EXPECT_TRUE (source.isLooping());
    source.setNextReadPosition (990);
    juce::AudioBuffer<float> block (2, 32);
    source.getNextAudioBlock (juce::AudioSourceChannelInfo (block));
    // 990 leaves 10 samples; a wrap would put 1, 2, 3 and so on into the 22 that follow.
    EXPECT_EQ (block.getMagnitude (0, 10, 22), 0.0f);   // no wrap to the start
    EXPECT_EQ (source.getNextReadPosition(), 1000);
}

TEST (QLSampleBufferSources, OnlyTheChannelsBothHaveAreCopied)
{
    auto mono = numbered (1, 64);
    auto stereo = numbered (2, 64);
    QLSampleBufferPositionableAudioSource monoSource (mono);
    QLSampleBufferAudioSource plainMono (mono.get());

    for (juce::AudioSource* source : { (juce::AudioSource*) &monoSource, (juce::AudioSource*) &plainMono })
    {
        juce::AudioBuffer<float> wide (3, 16);
        fill (wide, 7.0f);
        // The region covers samples 4 to 11, and the source's first sample lands on its start, not
        // on index 0.
        source->getNextAudioBlock (juce::AudioSourceChannelInfo (&wide, 4, 8));
        EXPECT_EQ (wide.getSample (0, 4), 1.0f);
        EXPECT_EQ (wide.getSample (0, 3), 7.0f);   // outside the region: untouched
        // Channels the source lacks are silenced inside the region; the mono signal is not spread
        // to them.
        EXPECT_EQ (wide.getMagnitude (1, 4, 8), 0.0f);
        EXPECT_EQ (wide.getMagnitude (2, 4, 8), 0.0f);
    }

    QLSampleBufferPositionableAudioSource stereoSource (stereo);
    juce::AudioBuffer<float> narrow (1, 8);
    stereoSource.getNextAudioBlock (juce::AudioSourceChannelInfo (narrow));
    EXPECT_EQ (narrow.getSample (0, 7), 8.0f);
}

TEST (QLSampleBufferSources, APlainSourceWithoutABufferIsReported)
{
    qltest::LogCapture log;
    QLSampleBufferAudioSource source (nullptr);
    juce::AudioBuffer<float> block (1, 8);
    source.getNextAudioBlock (juce::AudioSourceChannelInfo (block));
    EXPECT_EQ (qlsamplertest::countAssertions (log), 1);
}
