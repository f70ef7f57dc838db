/*
 * Tests the two uses of the envelope extractor: static functions that turn a whole sound into a
 * contour at 15000 Hz, and a follower that tracks the level block by block. The contour has one
 * value per 512 resampled samples and looks at the first channel alone. The follower needs prepare
 * before process, keeps a limited number of levels and holds its level at 1.0 at most. Constant
 * and silent signals make the expected values computable by hand.
 */
#include "../../SamplerTestSupport.h"

#include "sampler/engine/analysis/QLEnvelopeExtractor.h"

#include <cmath>

namespace
{
boost::shared_ptr<juce::AudioBuffer<float>> constantSound (int channels, int samples, float value)
{
    auto buffer = boost::make_shared<juce::AudioBuffer<float>> (channels, samples);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (buffer->getWritePointer (c), value, samples);
    return buffer;
}
}

TEST (QLEnvelopeExtractor, ContourLengthFollowsTheResampledLength)
{
    struct Case { int samples; double rate; int length; int values; };
    // A started block of 512 counts as a whole one: 15152 / 512 = 29.6 gives 30 values and 1488 /
    // 512 = 2.9 gives 3. The resampled length exceeds the plain ratio, even when both rates are
    // 15000 Hz, and an empty sound stays empty.
    const Case cases[] = { { 48000, 48000.0, 15152, 30 }, { 1000, 15000.0, 1488, 3 }, { 0, 48000.0, 0, 0 } };
    for (const auto& c : cases)
    {
        auto sound = constantSound (1, c.samples, 0.5f);
        EXPECT_EQ (QLEnvelopeExtractor::resampleBuffer (sound, c.rate, 15000.0)->getNumSamples(), c.length) << c.samples;
        const auto contour = QLEnvelopeExtractor::extractAmplitudeEnvelope (sound, c.rate);
        ASSERT_TRUE (contour.isArray());
        EXPECT_EQ (contour.size(), c.values) << c.samples;
    }
}

TEST (QLEnvelopeExtractor, FullScaleSoundReachesOneAndAStopFallsByTheReleaseFactorPerBlock)
{
    auto sound = constantSound (1, 15000, 1.0f);
    // Silence from sample 7680 (block 15) on.
    sound->clear (0, 7680, 15000 - 7680);
    const auto contour = QLEnvelopeExtractor::extractAmplitudeEnvelope (sound, 15000.0);
    ASSERT_GT (contour.size(), 20);
    EXPECT_NEAR ((double) contour[0], 1.0, 1.0e-3);
    EXPECT_NEAR ((double) contour[14], 1.0, 1.0e-6);
    // The release falls to one hundredth in 300 samples, which is 20 ms at 15000 Hz. Comparing two
    // silent blocks in a row cancels the level at which the fall began.
    const double factor = std::pow (0.01, 512.0 / 300.0);
    EXPECT_NEAR ((double) contour[16] / (double) contour[15], factor, factor * 1.0e-3);
}

TEST (QLEnvelopeExtractor, OnlyTheFirstChannelShapesTheContour)
{
    auto sound = constantSound (2, 4800, 0.0f);
    juce::FloatVectorOperations::fill (sound->getWritePointer (1), 1.0f, 4800);
    const auto quiet = QLEnvelopeExtractor::extractAmplitudeEnvelope (sound, 48000.0);
    ASSERT_GT (quiet.size(), 0);
    for (const auto& v : *quiet.getArray())
        EXPECT_EQ ((double) v, 0.0);
}

TEST (QLEnvelopeExtractor, FollowerCoefficientsAndLevelLimit)
{
    QLEnvelopeExtractor follower;
    follower.prepare (48000.0, 512);
    // Each coefficient leaves one hundredth of the distance after its time: 960 samples are 20 ms
    // and 9600 are 200 ms at 48000 Hz.
    EXPECT_FLOAT_EQ (follower.getAttackCoefficient(), (float) std::exp (std::log (0.01) / 960.0));
    EXPECT_FLOAT_EQ (follower.getReleaseCoefficient(), (float) std::exp (std::log (0.01) / 9600.0));
    ASSERT_EQ (follower.getOutputSize(), 1024);

    juce::AudioBuffer<float> loud (2, 512);
    loud.clear();
    // Only the second channel sounds, so unlike the contour the follower has to take it into
    // account. The value 4.0 lets the level reach the limit within 512 samples, although the
    // attack needs 960 to come within one hundredth of its target.
    juce::FloatVectorOperations::fill (loud.getWritePointer (1), 4.0f, 512);
    follower.process (loud);
    EXPECT_EQ (follower.getLevel(), 1.0f);
    for (int i = 0; i < 512; ++i)
        ASSERT_LE (follower.getOutput()[i], 1.0f);
    EXPECT_EQ (follower.getOutput()[511], 1.0f);
    EXPECT_EQ (follower.getSmoothedLevel().getTargetValue(), 1.0f);

    follower.setLevel (0.0f);
    EXPECT_EQ (follower.getLevel(), 0.0f);
}

TEST (QLEnvelopeExtractor, FollowerBlockLongerThanItsOutputKeepsFollowingWithoutOverrunning)
{
    QLEnvelopeExtractor follower;
    follower.prepare (48000.0, 16);
    // Past the 32 levels kept the signal jumps to full scale; the level still follows it.
    juce::AudioBuffer<float> block (2, 1000);
    block.clear();
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (block.getWritePointer (c, 32), 1.0f, 1000 - 32);
    follower.process (block);
    // 968 samples at full scale leave 0.01 to the power of 968 / 960, about 0.0096, so the level
    // is near 0.9904.
    EXPECT_GT (follower.getLevel(), 0.99f);
    for (int i = 0; i < follower.getOutputSize(); ++i)
        EXPECT_EQ (follower.getOutput()[i], 0.0f);
}
