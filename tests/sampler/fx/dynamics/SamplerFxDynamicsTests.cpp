// The bass enhancer, the stereo compressor and the look-ahead limiter.

#include "../../SamplerTestSupport.h"
#include "../dsp/FxTestSignals.h"

#include "sampler/fx/dynamics/QLCBassEnhancer.h"
#include "sampler/fx/dynamics/QLCComp.h"
#include "sampler/fx/dynamics/QLLimiter.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// Works for a unit whose parameter 0 is its on switch. It runs no block, so the first block the
// caller runs is also the first one after switching on.
template <typename Unit>
void switchOn (Unit& unit, double rate, int block)
{
    unit.prepareToPlay (rate, block);
    unit.setParameter (0, 1.0f);
}

// Compares bit patterns, so 0.0 and -0.0 count as different. The sizes come from a alone; b must
// have at least as many channels and samples.
bool sameBlock (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < a.getNumChannels(); ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), (size_t) a.getNumSamples() * sizeof (float)) != 0)
            return false;
    return true;
}
}

TEST (QLCBassEnhancer, OversamplesBelow48kHzAndRedesignsOnlyWhatChanged)
{
    struct Case { double rate; int factor; };
    // 48 kHz itself still belongs to the oversampled side: factor 2 up to there, 1 at 96 kHz and
    // above.
    for (const auto& c : { Case { 44100.0, 2 }, Case { 48000.0, 2 }, Case { 96000.0, 1 }, Case { 192000.0, 1 } })
    {
        QLCBassEnhancer be;
        be.prepareToPlay (c.rate, 256);
        EXPECT_EQ (be.getSaturator (0).getFactor(), c.factor) << c.rate;
        EXPECT_EQ (be.getSaturator (1).getFactor(), c.factor);
    }

    QLCBassEnhancer be;
    switchOn (be, 48000.0, 256);
    juce::AudioBuffer<float> block (2, 256);
    fxtest::fillSine (block, 60.0, 48000.0, 0.5f);
    // One block runs before the readings are taken, so the baseline already holds the designs made
    // at the start.
    fxtest::run (be, block);
    const int designs = be.getFloorDesigns();
    const float shaping = be.getSaturator (0).getShapingCoefficient();

    be.setParameter (QLCBassEnhancer::floorActiveIndex, 1.0f);
    fxtest::run (be, block);
    // One switch change adds one to the count, not one per channel or section.
    EXPECT_EQ (be.getFloorDesigns(), designs + 1) << "the floor switch alone redesigns the floor";
    be.setParameter (QLCBassEnhancer::listenIndex, 1.0f);
    fxtest::run (be, block);
    // Measured against the same baseline as before, so the listen change has to add nothing.
    EXPECT_EQ (be.getFloorDesigns(), designs + 1) << "other changes keep the floor design";
    EXPECT_EQ (be.getSaturator (0).getShapingCoefficient(), shaping) << "same drive and blend: the curve stays";

    // A new sample rate redesigns every section, whatever the cached values say.
    be.prepareToPlay (96000.0, 256);
    // The expected values come from separately designed sections. No block runs after
    // prepareToPlay, so the 96 kHz designs must be in place when it returns.
    BiquadSection fresh;
    fresh.setLowPass (100.0, 0.707, 96000.0, 1.0);
    EXPECT_DOUBLE_EQ (be.getLowPass (1, 3).b1, fresh.b1);
    BiquadSection floor;
    floor.setHighPass (20.0, 0.707, 96000.0, 1.0);
    EXPECT_DOUBLE_EQ (be.getFloor (1, 1).a0, floor.a0);
}

TEST (QLCBassEnhancer, AnAmountChangeAppliesFromTheNextBlock)
{
    QLCBassEnhancer a, b;
    for (auto* u : { &a, &b })
    {
        switchOn (*u, 48000.0, 256);
        // With listening on, the output is the harmonics alone. With the dry signal mixed in,
        // doubling the amount would not double every sample.
        u->setParameter (QLCBassEnhancer::listenIndex, 1.0f);
    }
    juce::AudioBuffer<float> x (2, 256), y (2, 256);
    for (int n = 0; n < 6; ++n)
    {
        // The change falls between blocks 3 and 4. The loop below compares from sample 0, so even
        // a short ramp at the start of block 4 would fail.
        if (n == 4)
            b.setParameter (QLCBassEnhancer::amountIndex, 2.0f);
        fxtest::fillSine (x, 80.0, 48000.0, 0.6f, n * 256);
        // The units work in place, so b needs its own copy of the input before a overwrites it.
        y = x;
        fxtest::run (a, x);
        fxtest::run (b, y);
        for (int i = 0; i < 256; i += 7)
            ASSERT_EQ (y.getSample (0, i), (n >= 4 ? 2.0f : 1.0f) * x.getSample (0, i)) << n << ", " << i;
    }
    // Two silent outputs would also meet the exact ratio above, so this makes sure there was
    // something to compare.
    EXPECT_GT (fxtest::peakOf (x), 0.01f) << "listening gives the harmonics";

    // Two channels are needed: a mono block is reported and left as it was.
    qltest::LogCapture log;
    QLCBassEnhancer mono;
    switchOn (mono, 48000.0, 256);
    juce::AudioBuffer<float> one (1, 256);
    fxtest::fillSine (one, 80.0, 48000.0, 0.6f);
    const auto input = one;
    fxtest::run (mono, one);
    fxtest::run (mono, one);
    // Two mono blocks run, but the test asks for at least one report, so logging just the first is
    // fine too.
    EXPECT_GE (qlsamplertest::countAssertions (log), 1);
    EXPECT_NEAR (one.getSample (0, 100), input.getSample (0, 100), 1.0e-6f);
}

TEST (QLCComp, GainCurveKneeAndRatioOne)
{
    QLCComp comp;
    comp.prepareToPlay (48000.0, 256);
    const auto& core = comp.getCore();
    const float kneeStart = core.getLinearKneeStart();
    // The knee starts at the threshold divided by the square root of the knee width: 0.125 / 1.682
    // = 0.0743.
    EXPECT_NEAR (kneeStart, 0.125f / std::sqrt (2.828427f), 1.0e-6f);
    comp.setParameter (QLCComp::detectionIndex, 1.0f);   // peak
    juce::AudioBuffer<float> silent (2, 256);
    silent.clear();
    fxtest::run (comp, silent);   // takes the new parameters
    // Exactly 1 at the knee start and within 1e-4 just above it: the curve has no step where the
    // knee joins the straight part.
    EXPECT_EQ (core.gainFor (kneeStart), 1.0f);
    EXPECT_NEAR (core.gainFor (kneeStart * 1.0001f), 1.0f, 1.0e-4f) << "the knee starts at gain 1 with slope 1";
    EXPECT_LT (core.gainFor (0.5f), 0.6f);

    // At ratio 1 the output level equals the input level, so the gain must be 1 below the
    // threshold, on it, in the knee and beyond full scale.
    comp.setParameter (QLCComp::ratioIndex, 1.0f);
    fxtest::run (comp, silent);
    for (float s : { 0.01f, 0.1f, 0.125f, 0.3f, 1.0f, 4.0f })
        EXPECT_NEAR (core.gainFor (s), 1.0f, 1.0e-5f) << s;

    comp.setParameter (QLCComp::kneeIndex, 1.0f);   // hard knee
    comp.setParameter (QLCComp::ratioIndex, 4.0f);
    fxtest::run (comp, silent);
    // Above a hard knee the gain is (threshold / level) ^ (1 - 1 / ratio). For level 1 and ratio 4
    // that is 0.125 ^ 0.75 = 0.21.
    EXPECT_NEAR (core.gainFor (1.0f), std::pow (0.125f, 0.75f), 1.0e-4f);
}

TEST (QLCComp, CompressesMetersTheReductionAndSwitchesOffAtOnce)
{
    QLCComp comp;
    switchOn (comp, 48000.0, 256);
    comp.setParameter (QLCComp::ratioIndex, 4.0f);
    juce::AudioBuffer<float> block (2, 256);
    // 100 blocks are 25600 samples, about half a second, which gives the gain time to settle.
    // Meters 0 to 3 must read zero even while the unit compresses; the reduction has its own
    // output.
    for (int n = 0; n < 100; ++n)
    {
        fxtest::fillSine (block, 200.0, 48000.0, 0.9f, n * 256);
        fxtest::run (comp, block);
        for (int i = 0; i < 4; ++i)
            ASSERT_EQ (comp.getMeterOutput (i), 0.0f);
    }
    EXPECT_LT (fxtest::peakOf (block), 0.6f);
    // The reading is a linear gain factor, so 1 means no reduction and smaller values mean more.
    const float reduction = comp.getMeterOutput (QLCComp::reductionOutput);
    EXPECT_LT (reduction, 0.7f);
    EXPECT_GT (reduction, 0.0f);

    comp.setParameter (QLCComp::onIndex, 0.0f);
    fxtest::fillSine (block, 200.0, 48000.0, 0.9f);
    const auto input = block;
    fxtest::run (comp, block);
    EXPECT_TRUE (sameBlock (block, input)) << "no fade: untouched from the first block off";
    // With the block above this makes 188 x 256 = 48128 samples, or 1.003 s. At 20 dB per second
    // the factor grows about 10.06 times, and the expected reading is capped at 1.
    for (int n = 0; n < 187; ++n)   // 188 blocks off: about one second
        fxtest::run (comp, block);
    const float risen = reduction * (float) std::pow (10.0, 188.0 * 256.0 / 48000.0);
    EXPECT_NEAR (comp.getMeterOutput (QLCComp::reductionOutput), juce::jmin (1.0f, risen), 0.02f * risen)
        << "the reading rises back 20 dB per second";
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (comp.getMeterOutput (i), 0.0f);
}

namespace
{
/** Runs the limiter sample block by block; returns the left output. */
std::vector<float> runLimiter (QLLimiter& limiter, const std::vector<float>& input, int block)
{
    std::vector<float> out;
    juce::AudioBuffer<float> b (2, block);
    // Takes whole blocks only: input left over at the end is dropped, so callers pass a multiple
    // of the block size.
    for (size_t start = 0; start + (size_t) block <= input.size(); start += (size_t) block)
    {
        for (int i = 0; i < block; ++i)
            b.setSample (0, i, input[start + (size_t) i]), b.setSample (1, i, input[start + (size_t) i]);
        fxtest::run (limiter, b);
        for (int i = 0; i < block; ++i)
            out.push_back (b.getSample (0, i));
    }
    return out;
}
}

TEST (QLLimiter, OnePeakMeetsALinearRampAndNothingPassesTheLimit)
{
    QLLimiter limiter;   // limit 1, attack 5 ms
    switchOn (limiter, 48000.0, 256);
    // Half the buffer size is the attack time in samples per channel: 5 ms at 48 kHz is 240.
    const int window = limiter.getLimiter().getBufferSize() / 2;
    ASSERT_GT (window, 200);

    // A steady 0.5 with a single 2.0 at sample 1034. Only that sample is over the limit, and it
    // needs a gain of 0.5.
    std::vector<float> input (256 * 12, 0.5f);
    const int peakAt = 256 * 4 + 10;
    input[(size_t) peakAt] = 2.0f;
    const auto out = runLimiter (limiter, input, 256);

    // The peak leaves the limiter window - 1 samples after it enters: with a window of 240, at
    // 1034 + 239 = 1273.
    const int delay = window - 1;
    const int emerges = peakAt + delay;
    EXPECT_NEAR (out[(size_t) emerges], 1.0f, 1.0e-4f);
    // The gain starts down as the peak enters and loses 0.5 / window per sample. For 240 the
    // output goes from 0.499 at k = 0 to 0.251 at k = 238; one sample later the gain is 0.5 and
    // the peak comes out at 1.
    for (int k = 0; k < window - 1; ++k)
        ASSERT_NEAR (out[(size_t) (peakAt + k)], 0.5f * (1.0f - 0.5f * (float) (k + 1) / (float) window), 1.0e-5f) << k;
    float highest = 0.0f;
    for (float v : out)
        highest = std::max (highest, std::abs (v));
    EXPECT_LE (highest, 1.0f);
    // The input is a constant 0.5 again on both samples, so a higher output can only come from a
    // higher gain.
    EXPECT_GT (out[(size_t) emerges + 200], out[(size_t) emerges + 1]) << "then it releases";
}

TEST (QLLimiter, NormalisesToTheLimitAndRestartsSilentAfterAnAttackChange)
{
    QLLimiter limiter;
    switchOn (limiter, 48000.0, 256);
    // A sine of 0.1 stays under this limit, yet it is still raised by 1 / 0.25 = 4.
    limiter.setParameter (QLLimiter::limitIndex, 0.25f);
    juce::AudioBuffer<float> block (2, 256);
    for (int n = 0; n < 20; ++n)
    {
        // 375 Hz has a period of 128 samples, so a block holds two full cycles and its RMS does
        // not depend on the phase.
        fxtest::fillSine (block, 375.0, 48000.0, 0.1f, n * 256);
        fxtest::run (limiter, block);
    }
    EXPECT_NEAR (fxtest::rmsOf (block, 0, 0, 256), 4.0 * 0.1 / std::sqrt (2.0), 1.0e-3) << "+12 dB";

    limiter.setParameter (QLLimiter::attackIndex, 2.0f);
    fxtest::fillConstant (block, 0.1f);
    fxtest::run (limiter, block);
    // Read after the block has run with the new attack: 2 ms at 48 kHz is 96. Samples 0 to 95 are
    // exactly zero and sample 96 is 0.1 x 4.
    const int window = limiter.getLimiter().getBufferSize() / 2;
    EXPECT_EQ (window, 96);
    for (int i = 0; i < window; ++i)
        ASSERT_EQ (block.getSample (0, i), 0.0f) << i;
    EXPECT_NEAR (block.getSample (0, window), 0.4f, 1.0e-5f) << "one attack time of silence";
}

TEST (QLLimiter, SwitchedOffItFeedsTheMetersFor1001BlocksThenStops)
{
    QLLimiter limiter;
    switchOn (limiter, 48000.0, 256);
    juce::AudioBuffer<float> block (2, 256);
    for (int n = 0; n < 10; ++n)
    {
        fxtest::fillSine (block, 375.0, 48000.0, 1.0f, n * 256);
        fxtest::run (limiter, block);
    }
    limiter.setParameter (QLLimiter::onIndex, 0.0f);
    std::vector<float> readings;
    // The input stays at full scale throughout, so a falling reading shows that the meter does not
    // follow the input while the unit is off.
    for (int n = 0; n < 1010; ++n)
    {
        fxtest::fillSine (block, 375.0, 48000.0, 1.0f, n * 256);
        const auto input = block;
        fxtest::run (limiter, block);
        ASSERT_TRUE (sameBlock (block, input));
        readings.push_back (limiter.getMeterOutput (0));
        ASSERT_LE (limiter.getMeterOutput (8), 1.0f);
    }
    // readings[0] belongs to the first block off. Blocks 0 to 1000 make the 1001 fed ones; from
    // block 1001 on the reading stays frozen at its last value.
    for (int n = 1; n <= 1000; ++n)
        ASSERT_LT (readings[(size_t) n], readings[(size_t) n - 1]) << "fed (and falling) in block " << n;
    for (int n = 1001; n < 1010; ++n)
        ASSERT_EQ (readings[(size_t) n], readings[1000]) << "no longer fed in block " << n;
}

TEST (QLLimiter, ADenseRunOfPeaksLightsTheAutomaticRelease)
{
    for (bool asc : { true, false })
    {
        QLLimiter limiter;
        switchOn (limiter, 48000.0, 256);
        limiter.setParameter (QLLimiter::ascIndex, asc ? 1.0f : 0.0f);
        juce::Random random (3);
        juce::AudioBuffer<float> block (2, 256);
        for (int n = 0; n < 100; ++n)
        {
            block.clear();
            // Every sixth sample lies between 1.5 and 4, with the opposite sign on the right. All
            // are over the limit, and about 40 fall within one 5 ms attack.
            for (int i = 0; i < 256; i += 6)
                block.setSample (0, i, 1.5f + 2.5f * random.nextFloat()), block.setSample (1, i, -(1.5f + 2.5f * random.nextFloat()));
            fxtest::run (limiter, block);
            ASSERT_LE (fxtest::peakOf (block), 1.0f);
        }
        if (! asc)
        {
            EXPECT_EQ (limiter.getParameter (QLLimiter::ascLightIndex), 0.0f);
            continue;
        }
        EXPECT_GT (limiter.getParameter (QLLimiter::ascLightIndex), 0.0f);
        // The light holds a count of samples: 6000 is an eighth of a second at 48 kHz.
        EXPECT_LE (limiter.getParameter (QLLimiter::ascLightIndex), 6000.0f);

        int lit = 0;
        for (int n = 0; n < 40; ++n)
        {
            block.clear();
            fxtest::run (limiter, block);
            // Counts the silent blocks after which the light is still on. 6000 / 256 = 23.4, and
            // the bounds leave room for where in its block the last trigger fell.
            lit += limiter.getParameter (QLLimiter::ascLightIndex) > 0.0f ? 1 : 0;
        }
        EXPECT_GE (lit, 22) << "an eighth of a second is 23.4 blocks";
        EXPECT_LE (lit, 24);
    }
}

TEST (QLLimiter, ALimitOfZeroGivesSilenceAndFiniteMeters)
{
    // Normalising divides by the limit, which has no finite result at 0 and gives a gain of 1e9 at
    // 1e-9. Both must produce exact zeros, not merely a very quiet signal.
    for (float limit : { 0.0f, 1.0e-9f })
    {
        QLLimiter limiter;
        switchOn (limiter, 48000.0, 256);
        limiter.setParameter (QLLimiter::limitIndex, limit);
        juce::AudioBuffer<float> block (2, 256);
        for (int n = 0; n < 20; ++n)
        {
            fxtest::fillSine (block, 375.0, 48000.0, 0.5f, n * 256);
            fxtest::run (limiter, block);
            ASSERT_EQ (fxtest::peakOf (block), 0.0f);
        }
        for (int i = 0; i < limiter.getNumMeterOutputs(); ++i)
            EXPECT_TRUE (std::isfinite (limiter.getMeterOutput (i))) << i;
        EXPECT_TRUE (std::isfinite (limiter.getLimiter().getAttenuation()));
    }
}
