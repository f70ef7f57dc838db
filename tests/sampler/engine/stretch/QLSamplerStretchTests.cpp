/*
 * Runs sines through the offline stretchers and the live one. The offline functions return a new
 * buffer, or null for empty input, and its length is checked with a tolerance because the
 * stretcher does not hit the ratio to the sample. The live class has two modes chosen in its
 * constructor: direct mode works on the block passed in, pull mode fetches input through a
 * callback. Both need prepare before they process anything.
 */
#include "../../SamplerTestSupport.h"

#include "sampler/engine/parameters/QLEnvelope.h"
#include "sampler/engine/stretch/QLRubberBandLiveTimeStretch.h"
#include "sampler/engine/stretch/QLSamplerStretch.h"

#include <cmath>

namespace
{
juce::AudioBuffer<float> sine (int channels, int length, double frequency = 440.0, double rate = 48000.0)
{
    juce::AudioBuffer<float> b (channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            b.setSample (c, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate));
    return b;
}
}

TEST (stretchBuffer, TrimsTheOutputToWhatTheStretcherDelivered)
{
    const auto in = sine (2, 48000);
    // Starts below any real progress value, so the later check proves that the function wrote to
    // it.
    float progress = -1.0f;
    auto doubled = stretchBuffer (in, 48000.0, 2.0f, 1.0f, &progress);
    ASSERT_NE (doubled, nullptr);
    EXPECT_EQ (doubled->getNumChannels(), 2);
    EXPECT_NEAR (doubled->getNumSamples(), 96000, 2000);
    EXPECT_GT (progress, 0.9f);
    // A sine of amplitude 0.5 has an RMS of about 0.35. Measuring from the middle shows that the
    // longer output holds sound and is not padded with silence.
    EXPECT_GT (doubled->getRMSLevel (0, 20000, 40000), 0.2f);

    // Ratio 1 and pitch 1 still go through the stretcher (the result is not the input buffer).
    auto same = stretchBuffer (in, 48000.0, 1.0f, 1.0f, nullptr);
    ASSERT_NE (same, nullptr);
    EXPECT_NEAR (same->getNumSamples(), 48000, 1000);

    qltest::LogCapture log;
    EXPECT_EQ (stretchBuffer (juce::AudioBuffer<float>(), 48000.0, 2.0f, 1.0f, nullptr), nullptr);
    EXPECT_EQ (qlsamplertest::countAssertions (log), 1);
}

TEST (stretchBufferByCurves, TheStretchCurveSetsTheLengthAndItsValueIsInverted)
{
    EXPECT_DOUBLE_EQ (samplerCurveStretchFactor (0.5f), 1.0);
    EXPECT_DOUBLE_EQ (samplerCurveStretchFactor (0.0f), 7.0);
    EXPECT_DOUBLE_EQ (samplerCurveStretchFactor (1.0f), 1.0 / 7.0);
    // The values fit 1 + 12 × (0.5 - v) below the middle: 0.25 gives 1 + 3 = 4 and 0 gives 7. At 1
    // the result is the reciprocal of the one at 0, so a low curve value makes the sound longer.
    EXPECT_DOUBLE_EQ (samplerCurveStretchFactor (0.25f), 4.0);

    const auto in = sine (2, 48000);
    // Equal start and end values make flat curves. 0.5 leaves length and pitch alone, while 0 as
    // the stretch curve gives seven times the length.
    const QLEnvelope held (0.5, 0.5), slow (0.0, 0.0);
    auto kept = stretchBufferByCurves (in, 48000.0, held, held);
    ASSERT_NE (kept, nullptr);
    EXPECT_NEAR (kept->getNumSamples(), 48000, 3000);

    auto longer = stretchBufferByCurves (in, 48000.0, slow, held);
    ASSERT_NE (longer, nullptr);
    EXPECT_NEAR (longer->getNumSamples(), 7 * 48000, 7 * 3000);
}

TEST (QLRubberBandLiveTimeStretch, DoesNothingBeforePrepare)
{
    QLRubberBandLiveTimeStretch direct (true), pull (false);
    auto block = sine (2, 256);
    const auto original = block;
    int position = 0;
    // A return of 0 does not mean that audio was processed: without a stretcher the block simply
    // stays as it was, which the loop below verifies. retrieveInto does report this state, with
    // -1.
    EXPECT_EQ (direct.process (block, 256, position), 0u);
    EXPECT_EQ (pull.process (block, 256, position), 0u);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (block.getSample (1, i), original.getSample (1, i));
    EXPECT_EQ (direct.retrieveInto (block, 256, 0), -1);

    direct.setPitchScale (1.5f);
    // Direct mode remembers a pitch set before prepare, whereas pull mode drops it and stays at 1,
    // so there the pitch has to be set after prepare.
    EXPECT_EQ (direct.getPendingPitch(), 1.5f);
    pull.setPitchScale (1.5f);   // no stretcher yet: ignored
    EXPECT_EQ (pull.getPendingPitch(), 1.0f);
}

TEST (QLRubberBandLiveTimeStretch, DirectModePassesTheInputUntilTheOutputCoversABlock)
{
    QLRubberBandLiveTimeStretch stretch (true);
    stretch.prepare (512, 48000.0);
    stretch.setPitchScale (1.5f);

    const auto source = sine (2, 512 * 200);
    int passed = 0, shifted = 0;
    for (int b = 0; b < 200; ++b)
    {
        // A fresh block each time, since process replaces its contents; source stays intact for
        // the comparison.
        juce::AudioBuffer<float> block (2, 512);
        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, source, c, b * 512, 512);
        int position = 0;
        ASSERT_EQ (stretch.process (block, 512, position), 0u);

        bool same = true;
        for (int i = 0; i < 512 && same; ++i)
            same = block.getSample (0, i) == source.getSample (0, b * 512 + i);
        // An unchanged block counts as passed only until the first shifted one. A later dropout
        // back to the input would count as neither, and many of them would fail the check for more
        // than 100 shifted blocks.
        if (same && shifted == 0)
            ++passed;
        else if (! same)
            ++shifted;
    }
    EXPECT_GT (passed, 0);    // the latency passes through unchanged
    EXPECT_GT (shifted, 100); // then every block comes from the stretcher
}

TEST (QLRubberBandLiveTimeStretch, PullModeMarksTheInputFinalWhenTheCallbackRunsShort)
{
    QLRubberBandLiveTimeStretch stretch (false);
    stretch.prepare (512, 48000.0);
    stretch.setPitchScale (0.8f);

    const auto source = sine (2, 20000);
    int read = 0;
    stretch.setInputCallback ([&] (juce::AudioBuffer<float>& into, int wanted)
    {
        // Once the source runs out this is less than wanted, down to 0. The short count is how the
        // stretcher learns that no more input follows.
        const int n = juce::jmin (wanted, source.getNumSamples() - read);
        for (int c = 0; c < 2; ++c)
            into.copyFrom (c, 0, source, c, read, n);
        read += n;
        return n;
    });

    juce::AudioBuffer<float> out (2, 512);
    int blocksFilled = 0;
    qltest::LogCapture log;
    // The limit of 200 blocks keeps the test from hanging if the input is never marked final;
    // 20000 frames are only about 39 blocks of 512.
    for (int b = 0; b < 200 && ! stretch.hasFinalInput(); ++b)
    {
        int position = 0;
        if (stretch.process (out, 512, position) == 0u)
        {
            // A return of 0 goes with a completely filled block, so position has moved from 0 to
            // the block's end.
            EXPECT_EQ (position, 512);
            ++blocksFilled;
        }
    }
    EXPECT_TRUE (stretch.hasFinalInput());
    EXPECT_EQ (read, source.getNumSamples());
    EXPECT_GT (blocksFilled, 10);
}
