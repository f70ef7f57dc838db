// The biquad section and oversampler the dynamics units share, and "Filter One".

#include "../../SamplerTestSupport.h"
#include "FxTestSignals.h"

#include "sampler/fx/dsp/BiquadSection.h"
#include "sampler/fx/dsp/Oversampler.h"
#include "sampler/fx/filters/QLSVF.h"

#include <cmath>
#include <cstring>

TEST (BiquadSection, LowPassHasUnityGainAtDcAndTinyInputsCountAsSilence)
{
    for (double f : { 20.0, 100.0, 1000.0, 15000.0 })
        for (double rate : fxtest::testRates)
        {
            BiquadSection s;
            s.setLowPass (f, 0.707, rate, 1.0);
            // The gain at DC is (a0 + a1 + a2) / (1 + b1 + b2), the transfer function at z = 1, so
            // equal sums mean a gain of 1. For the high-pass below, a numerator of 0 means that
            // nothing passes.
            EXPECT_NEAR (s.a0 + s.a1 + s.a2, 1.0 + s.b1 + s.b2, 1.0e-12) << f << " Hz at " << rate;
            BiquadSection h;
            h.setHighPass (f, 0.707, rate, 1.0);
            EXPECT_NEAR (h.a0 + h.a1 + h.a2, 0.0, 1.0e-12) << "a high-pass blocks DC";
        }

    BiquadSection s;
    s.setLowPass (1000.0, 0.707, 48000.0, 1.0);
    // An input this small gives exactly 0 and leaves the state at 0.
    EXPECT_EQ (s.process (1.0e-9), 0.0);
    EXPECT_EQ (s.w1, 0.0);
    s.process (0.5);
    EXPECT_NE (s.w1, 0.0);
    // A recursive filter by itself only shrinks towards zero and would still hold a tiny value
    // after 2000 samples. The state has to land on exactly 0, which keeps it out of the slow
    // denormal range.
    for (int i = 0; i < 2000; ++i)
        s.process (0.0);
    EXPECT_EQ (s.w1, 0.0);
    EXPECT_EQ (s.w2, 0.0);

    BiquadSection copy;
    copy.copyCoefficients (s);
    EXPECT_EQ (copy.a0, s.a0);
    EXPECT_EQ (copy.b2, s.b2);
}

TEST (Oversampler, FactorOnePassesAndTheUpFilterCornerFollowsTheRate)
{
    Oversampler one;
    one.setParams (48000, 1, 2);
    EXPECT_EQ (one.getFactor(), 1);
    // The value 1e-12 is smaller than the 1e-9 that a section turns into silence. That it comes
    // through exactly shows that no section runs at factor 1.
    for (double x : { 0.25, -0.9, 1.0e-12 })
    {
        double* sub = one.upsample (x);
        EXPECT_EQ (sub[0], x);
        EXPECT_EQ (one.downsample (sub), x);
    }

    struct Case { uint32_t rate; double corner; };
    // The expected corner is half the rate, but at least 25 kHz: 44100 / 2 = 22050 gives 25000,
    // while 96000 / 2 = 48000 stays. The filter runs at twice the rate, so 25 kHz is still below
    // half of the inner rate.
    for (const auto& c : { Case { 96000, 48000.0 }, Case { 44100, 25000.0 }, Case { 48000, 25000.0 }, Case { 192000, 96000.0 } })
    {
        Oversampler o;
        o.setParams (c.rate, 2, 2);
        BiquadSection expected;
        expected.setLowPass (c.corner, 0.8, c.rate * 2.0, 1.0);
        EXPECT_DOUBLE_EQ (o.getUpFilter (0).a0, expected.a0) << c.rate;
        EXPECT_DOUBLE_EQ (o.getUpFilter (0).b1, expected.b1) << c.rate;
        EXPECT_DOUBLE_EQ (o.getDownFilter (1).b2, expected.b2);
        EXPECT_EQ (o.getDownFilter (0).a0, 1.0) << "the first down section is the identity";
    }

    Oversampler clamped;
    // The factor is held within 1 to 16, so 40 becomes 16 and 0 becomes 1.
    clamped.setParams (48000, 40, 2);
    EXPECT_EQ (clamped.getFactor(), 16);
    clamped.setParams (48000, 0, 2);
    EXPECT_EQ (clamped.getFactor(), 1);
}

namespace
{
// The tests set their parameters before calling this, so the filter is prepared with them in
// place.
QLSVF& prepared (QLSVF& f, double rate, int block)
{
    f.prepareToPlay (rate, block);
    return f;
}

/** Steady-state gain of a sine through the filter. */
double sineGain (QLSVF& f, double frequency, double rate, float amplitude)
{
    juce::AudioBuffer<float> block (2, 512);
    double gain = 0.0;
    // The gain is overwritten in every round, so only the last of the 40 blocks counts, once the
    // filter has settled. The input level is taken before the run because the filter works in
    // place.
    for (int n = 0; n < 40; ++n)
    {
        fxtest::fillSine (block, frequency, rate, amplitude, n * 512);
        const double in = fxtest::rmsOf (block, 0, 0, 512);
        fxtest::run (f, block);
        gain = fxtest::rmsOf (block, 0, 0, 512) / in;
    }
    return gain;
}
}

TEST (QLSVF, SaturatorFollowsTanh)
{
    EXPECT_NEAR (QLSVF::saturate (1.0f), 0.7618f, 1.0e-4f);
    EXPECT_NEAR (QLSVF::saturate (2.0f), 0.9637f, 1.0e-4f);
    EXPECT_NEAR (QLSVF::saturate (-2.0f), -0.9637f, 1.0e-4f);
    EXPECT_EQ (QLSVF::saturate (0.0f), 0.0f);
    // The curve is an approximation: tanh never exceeds 1, but this one reaches about 1.008 for a
    // very large input. Code behind it must allow for a little more than full scale.
    EXPECT_NEAR (QLSVF::saturate (1000.0f), 1.008f, 1.0e-3f);
}

TEST (QLSVF, EqualiserStyleIsFlatAtUnityGainAndTheLowShelfAtZeroRemovesTheLows)
{
    for (int kind = 0; kind < 3; ++kind)
    {
        QLSVF f;
        f.setParameter (QLSVF::styleIndex, 2.0f);
        f.setParameter (QLSVF::shelfIndex, (float) kind);
        f.setParameter (QLSVF::cutoffIndex, 1000.0f);
        f.setParameter (QLSVF::gainIndex, 1.0f);
        prepared (f, 48000.0, 512);
        // Flat does not mean exactly 0 dB here: 0.037 dB, a factor of about 1.004, is expected at
        // all three frequencies, and 0.017 to 0.057 dB is accepted.
        for (double hz : { 60.0, 1000.0, 8000.0 })
            EXPECT_NEAR (20.0 * std::log10 (sineGain (f, hz, 48000.0, 0.01f)), 0.037, 0.02) << "kind " << kind << ", " << hz << " Hz";
    }

    QLSVF shelf;
    shelf.setParameter (QLSVF::styleIndex, 2.0f);
    shelf.setParameter (QLSVF::shelfIndex, 0.0f);
    shelf.setParameter (QLSVF::cutoffIndex, 200.0f);
    // The gain is a factor and not decibels: 1 is flat and 0 removes. At 40 Hz, well below the 200
    // Hz cutoff, less than 0.01 may remain, which is under -40 dB.
    shelf.setParameter (QLSVF::gainIndex, 0.0f);
    prepared (shelf, 48000.0, 512);
    EXPECT_LT (sineGain (shelf, 40.0, 48000.0, 0.1f), 0.01);
    EXPECT_TRUE (std::isfinite (sineGain (shelf, 10000.0, 48000.0, 0.1f)));

    QLSVF lowPass;   // the default multimode low-pass at 20 kHz is nearly flat
    prepared (lowPass, 44100.0, 512);
    EXPECT_NEAR (sineGain (lowPass, 1000.0, 44100.0, 0.01f), 1.0, 0.01);
}

TEST (QLSVF, AStyleChangeClearsTheChannelAndChannelsBeyondEightPass)
{
    QLSVF f;
    f.setParameter (QLSVF::cutoffIndex, 100.0f);
    // A high resonance, with a sine right at the cutoff, builds up a state that rings long enough
    // to be heard in the silent block below.
    f.setParameter (QLSVF::resonanceIndex, 8.0f);
    prepared (f, 48000.0, 256);
    juce::AudioBuffer<float> block (10, 256);
    fxtest::fillSine (block, 100.0, 48000.0, 0.5f);
    const auto input = block;
    fxtest::run (f, block);
    for (int c = 8; c < 10; ++c)
        EXPECT_EQ (std::memcmp (block.getReadPointer (c), input.getReadPointer (c), 256 * sizeof (float)), 0);

    // With silence going in, whatever comes out is the filter's own state. The same probe after
    // the style change must read exactly 0.
    block.clear();
    fxtest::run (f, block);
    EXPECT_GT (fxtest::peakOf (block), 0.01f) << "the resonance rings on in silence";

    f.setParameter (QLSVF::styleIndex, 1.0f);
    block.clear();
    fxtest::run (f, block);
    EXPECT_EQ (fxtest::peakOf (block), 0.0f) << "the new style starts from a clear state";

    // Switched off, the block passes untouched.
    f.setParameter (QLSVF::onIndex, 0.0f);
    // The first block after the switch-off must already match bit for bit, so this filter does not
    // fade out over a block as the frame's switch does.
    block = input;
    fxtest::run (f, block);
    EXPECT_EQ (std::memcmp (block.getReadPointer (0), input.getReadPointer (0), 256 * sizeof (float)), 0);
}
