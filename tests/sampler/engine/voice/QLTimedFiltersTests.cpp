/*
 * Checks the three filters that a voice can drive from an envelope: high-pass, low-pass and
 * doppler. Each test gives setPosition a flat curve, so the position passed with it does not
 * change the value read. The test then looks at the cutoffs, ramps and gains that were set, or
 * runs process over a block and measures what is left. The first setPosition on a fresh unit jumps
 * to its values and a later one starts the ramps, so the order of the calls matters.
 */
#include "../../SamplerTestSupport.h"

#include "sampler/engine/parameters/QLSamplerGainCurve.h"
#include "sampler/engine/voice/QLTimedDoppler.h"
#include "sampler/engine/voice/QLTimedHighPass.h"
#include "sampler/engine/voice/QLTimedLowPass.h"

#include <cmath>

namespace
{
std::shared_ptr<QLEnvelope> flatCurve (double v)
{
    return std::make_shared<QLEnvelope> (v, v);
}

juce::AudioBuffer<float> sineBlock (int channels, int samples, float frequency, float rate)
{
    juce::AudioBuffer<float> block (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            block.setSample (c, i, std::sin (juce::MathConstants<float>::twoPi * frequency * (float) i / rate));
    return block;
}

float rmsOfTail (const juce::AudioBuffer<float>& block, int channel)
{
    // The first half is skipped because the filters start from rest and need time to settle. An
    // unfiltered sine of level 1 would read about 0.71 here.
    const int half = block.getNumSamples() / 2;
    return block.getRMSLevel (channel, half, block.getNumSamples() - half);
}
}

TEST (QLTimedFilters, CutoffFollowsTheSquaredEnvelopeBetweenFloorAndCeiling)
{
    // The cutoff is 15000 times the squared value, so 0.5 gives 0.25 x 15000 = 3750. A value of 0
    // meets the floor of 10, and at a rate of 22050 the full 15000 is cut to half the rate, 11025.
    struct Case { double v; float rate; float cutoff; };
    const Case cases[] = { { 1.0, 48000.0f, 15000.0f }, { 0.0, 48000.0f, 10.0f }, { 0.5, 48000.0f, 3750.0f },
                           { 1.0, 22050.0f, 11025.0f } };
    for (const auto& c : cases)
    {
        QLTimedHighPass high;
        high.setPosition (0.3f, flatCurve (c.v), c.rate, false);
        EXPECT_FLOAT_EQ (high.appliedCutoff, c.cutoff) << c.v;

        QLTimedLowPass low;
        low.setPosition (0.3f, flatCurve (c.v), c.rate, false);
        EXPECT_FLOAT_EQ (low.cutoffRamp.target, c.cutoff) << c.v;
        // After the first call current already equals target, so a new note starts at its cutoff
        // without a glide.
        EXPECT_FLOAT_EQ (low.cutoffRamp.current, c.cutoff) << c.v;
    }
}

TEST (QLTimedFilters, HighPassRemovesLowsAndLowPassRemovesHighs)
{
    auto lows = sineBlock (2, 4800, 50.0f, 48000.0f);
    QLTimedHighPass high;
    high.setPosition (0.0f, flatCurve (0.5), 48000.0f, false);
    high.process (lows);
    EXPECT_LT (rmsOfTail (lows, 0), 0.01f);
    EXPECT_LT (rmsOfTail (lows, 1), 0.01f);

    auto highs = sineBlock (2, 4800, 12000.0f, 48000.0f);
    QLTimedLowPass low;
    // 0.1 squared puts this cutoff at 150 Hz, far below the 12 kHz tone. The high-pass above sits
    // at 3750 Hz against a tone of 50 Hz.
    low.setPosition (0.0f, flatCurve (0.1), 48000.0f, false);
    low.process (highs);
    EXPECT_LT (rmsOfTail (highs, 0), 0.01f);
    EXPECT_LT (rmsOfTail (highs, 1), 0.01f);
}

TEST (QLTimedFilters, LowPassGlidesToANewCutoffOverFortyEightSamplesRemakingCoefficientsEachSample)
{
    QLTimedLowPass low;
    low.setPosition (0.0f, flatCurve (1.0), 48000.0f, false);
    juce::AudioBuffer<float> block (2, 64);
    block.clear();
    low.process (block);
    EXPECT_EQ (low.coefficientChanges, 1);
    EXPECT_FLOAT_EQ (low.appliedCutoff, 15000.0f);

    low.setPosition (0.5f, flatCurve (0.5), 48000.0f, false);
    // 48 samples are 1 ms at 48 kHz. A block of 47 stops one step short, with the cutoff still
    // above its target, and the first sample of the next block ends the glide.
    EXPECT_EQ (low.cutoffRamp.length, 48);
    juce::AudioBuffer<float> first (2, 47);
    first.clear();
    low.process (first);
    EXPECT_EQ (low.coefficientChanges, 47);
    EXPECT_GT (low.appliedCutoff, 3750.0f);

    low.process (block);
    // The count restarts with each process call: 47 for the short block, then 1 for the last step,
    // although 64 samples were run.
    EXPECT_EQ (low.coefficientChanges, 1);
    EXPECT_EQ (low.appliedCutoff, 3750.0f);
}

TEST (QLTimedFilters, MonoBlockAssertsAndFiltersOnlyItsChannel)
{
    qltest::LogCapture log;
    auto mono = sineBlock (1, 4800, 12000.0f, 48000.0f);
    QLTimedLowPass low;
    low.setPosition (0.0f, flatCurve (0.1), 48000.0f, false);
    low.process (mono);
    QLTimedHighPass high;
    high.setPosition (0.0f, flatCurve (0.1), 48000.0f, false);
    high.process (mono);
    QLTimedDoppler doppler;
    doppler.setPosition (0.0f, flatCurve (0.0), 48000.0f, false, -1);
    doppler.process (mono);
    // The same one-channel block goes through three process calls, which log three assertions
    // between them and still carry on.
    EXPECT_EQ (qlsamplertest::countAssertions (log), 3);
    EXPECT_LT (rmsOfTail (mono, 0), 0.01f);
}

TEST (QLTimedFilters, DopplerDarkensQuietensAndDetunesTowardsTheEnvelopeEnds)
{
    // The middle of the envelope is the neutral point, with the highest cutoff and no detune. The
    // gain there is the top of the gain curve, which is above 1.
    QLTimedDoppler centre;
    centre.setPosition (0.0f, flatCurve (0.5), 48000.0f, false, -1);
    EXPECT_FLOAT_EQ (centre.appliedCutoff, 15000.0f);
    EXPECT_FLOAT_EQ (centre.pitchRatio.getNextValue(), 1.0f);
    EXPECT_FLOAT_EQ (centre.gain.getNextValue(), samplerGainCurve (1.0f));

    QLTimedDoppler top;
    top.setPosition (0.0f, flatCurve (1.0), 48000.0f, false, -1);
    EXPECT_FLOAT_EQ (top.appliedCutoff, 1000.0f);
    // With -1 as the last argument the top of the envelope raises the pitch by 0.32 of a semitone.
    // With 12, the bottom lowers it by twelve semitones: 2^(-12/12) = 0.5.
    EXPECT_FLOAT_EQ (top.pitchRatio.getNextValue(), std::pow (2.0f, 0.32f / 12.0f));
    EXPECT_EQ (top.gain.getNextValue(), 0.0f);
    EXPECT_FLOAT_EQ (top.pitchOffset.getNextValue(), 1.0f);

    QLTimedDoppler octave;
    octave.setPosition (0.0f, flatCurve (0.0), 48000.0f, false, 12);
    EXPECT_FLOAT_EQ (octave.pitchRatio.getNextValue(), 0.5f);
}

TEST (QLTimedFilters, DopplerRampsTheGainAfterTheNoteStartAndResetsToUnity)
{
    QLTimedDoppler doppler;
    EXPECT_EQ (doppler.gain.getNextValue(), 1.0f);
    EXPECT_EQ (doppler.pitchOffset.getNextValue(), 0.5f);
    EXPECT_EQ (doppler.appliedCutoff, -1.0f);

    doppler.setPosition (0.0f, flatCurve (0.5), 48000.0f, false, -1);
    // The gain ramp is 144 samples, 3 ms at 48 kHz. The pitch ratio has a length of 0, so it jumps
    // on later calls too.
    EXPECT_EQ (doppler.gain.length, 144);
    EXPECT_EQ (doppler.pitchRatio.length, 0);
    doppler.setPosition (0.2f, flatCurve (1.0), 48000.0f, false, -1);
    EXPECT_TRUE (doppler.gain.isMoving());
    EXPECT_FLOAT_EQ (doppler.pitchRatio.getNextValue(), std::pow (2.0f, 0.32f / 12.0f));
    float g = 0.0f;
    for (int i = 0; i < 144; ++i)
        g = doppler.gain.getNextValue();
    EXPECT_EQ (g, 0.0f);

    doppler.reset();
    EXPECT_EQ (doppler.gain.getNextValue(), 1.0f);
    EXPECT_EQ (doppler.pitchRatio.getNextValue(), 1.0f);
    EXPECT_EQ (doppler.appliedCutoff, -1.0f);
}
