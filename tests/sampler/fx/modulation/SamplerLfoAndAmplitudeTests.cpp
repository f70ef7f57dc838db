// The sampler's LFO with its 15-bit random values, and the chopper that it drives.

#include "../../SamplerTestSupport.h"
#include "../dsp/FxTestSignals.h"

#include "platform/random/QLRandom15.h"
#include "sampler/fx/modulation/QLAmplitude.h"
#include "sampler/fx/dsp/SamplerLfo.h"

#include <algorithm>
#include <cmath>

// Both bounds start at the wrong end, so the loop has to draw 0 and 32767 themselves for the last
// two range checks to hold. With 32768 possible values, 200000 draws give about six of each,
// enough to meet both ends from this fixed seed.
TEST (QLRandom15, DrawsFifteenBitValuesScaledToTheUnitRange)
{
    qlrandom15::seed (12345u);
    int lowest = qlrandom15::maximum, highest = 0;
    for (int i = 0; i < 200000; ++i)
    {
        const int v = qlrandom15::next();
        ASSERT_GE (v, 0);
        ASSERT_LE (v, 32767);
        lowest = std::min (lowest, v);
        highest = std::max (highest, v);
    }
    EXPECT_EQ (lowest, 0);
    EXPECT_EQ (highest, 32767);

    qlrandom15::seed (1u);
    const int a = qlrandom15::next();
    qlrandom15::seed (1u);
    EXPECT_EQ (qlrandom15::next(), a) << "one sequence, repeatable from its seed";
    // The first value after a seed is one multiply-and-add step with bits 16 to 30 kept. For seed
    // 1: 214013 + 2531011 = 2745024, shifted right by 16 gives 41, and the mask leaves it at 41.
    EXPECT_EQ (a, (int) (((1u * 214013u + 2531011u) >> 16) & 0x7fff));
}

TEST (SamplerLfo, ShapesPhaseAndWrapping)
{
    SamplerLfo fresh;
    EXPECT_EQ (fresh.getShape(), SamplerLfo::sine);
    fresh.setDepth (1.0f);
    fresh.setPhaseIncrement (0.0f);
    EXPECT_NEAR (fresh.getValue(), 0.0f, 1.0e-6f) << "the sine starts at its trough";

    SamplerLfo square;
    square.setShape (SamplerLfo::square);
    square.setDepth (1.0f);
    // Each reading is taken after a step, so the phases read are 0.25, 0.5, 0.75 and, wrapped, 0.
    // The square is high below half a cycle and low from exactly 0.5 on, which gives 1, 0, 0, 1.
    square.setPhaseIncrement (0.25f);
    float readings[4];
    for (auto& r : readings)
    {
        square.advance (1);
        r = square.getValue();
    }
    EXPECT_EQ (readings[0], 1.0f);
    EXPECT_EQ (readings[1], 0.0f);
    EXPECT_EQ (readings[2], 0.0f);
    EXPECT_EQ (readings[3], 1.0f);

    // One wrap per call, one random draw per wrap, however many cycles it spans.
    SamplerLfo held;
    held.setShape (SamplerLfo::heldRandom);
    held.setDepth (1.0f);
    held.setPhaseIncrement (0.3f);
    const float before = held.getCurrentRandom();
    held.advance (10);   // 3 cycles
    EXPECT_NEAR (held.getPhase(), 0.0f, 1.0e-5f);
    // The value held before the call is now the previous one, so only one new value was drawn. A
    // draw for each of the 3 cycles would have pushed it out.
    EXPECT_EQ (held.getPreviousRandom(), before);

    // The smoothed random shape runs on across a wrap.
    SamplerLfo smooth;
    smooth.setShape (SamplerLfo::smoothedRandom);
    smooth.setDepth (1.0f);
    // 1/64 is exact in binary, so a cycle is exactly 64 steps and the loop crosses 20 wraps.
    // Within a cycle the value can travel at most the full range of 1, hence at most 1/64 a step;
    // a jump at a wrap would break that bound.
    smooth.setPhaseIncrement (1.0f / 64.0f);
    float last = smooth.getValue();
    for (int i = 0; i < 64 * 20; ++i)
    {
        smooth.advance (1);
        const float v = smooth.getValue();
        ASSERT_LE (std::abs (v - last), 1.0f / 64.0f + 1.0e-5f) << "step " << i;
        ASSERT_GE (v, 0.0f);
        ASSERT_LE (v, 1.0f);
        last = v;
    }

    // Shape values over a cycle, each in 0..1.
    for (int shape = 0; shape < SamplerLfo::numShapes; ++shape)
    {
        SamplerLfo lfo;
        lfo.setShape (shape);
        lfo.setDepth (1.0f);
        // 5000 steps of 0.013 make 65 cycles, so the random shapes are checked over many draws and
        // the others at many different phases.
        lfo.setPhaseIncrement (0.013f);
        for (int i = 0; i < 5000; ++i)
        {
            lfo.advance (1);
            ASSERT_GE (lfo.getValue(), 0.0f) << shape;
            ASSERT_LE (lfo.getValue(), 1.0f) << shape;
        }
    }
    SamplerLfo outside;
    // A shape number outside the known ones reads 0 even at full depth.
    outside.setShape (12);
    outside.setDepth (1.0f);
    EXPECT_EQ (outside.getValue(), 0.0f);

    SamplerLfo backwards;
    // A step below zero leaves the phase at 0; it does not wrap round to 0.9.
    backwards.setPhaseIncrement (-0.1f);
    backwards.advance (1);
    EXPECT_EQ (backwards.getPhase(), 0.0f);
}

namespace
{
// Sets the controls first, prepares, and switches the unit on last, so that the crossfade of the
// switch falls into the first block processed afterwards. Callers that compare exact levels skip
// that block.
QLAmplitude& onChopper (QLAmplitude& unit, double rate, int block, float hz, float shape, float depth, float smooth)
{
    unit.setParameter (QLAmplitude::rateIndex, hz);
    unit.setParameter (QLAmplitude::shapeIndex, shape);
    unit.setParameter (QLAmplitude::depthIndex, depth);
    unit.setParameter (QLAmplitude::smoothIndex, smooth);
    unit.prepareToPlay (rate, block);
    unit.setParameter (QLAmplitude::onIndex, 1.0f);
    return unit;
}
}

TEST (QLAmplitude, ChopsAtFullDepthAndLeavesTheSignalAtZeroDepth)
{
    // A square of 512-sample cycles at 48 kHz (an exact increment), gain 2 then 0. The first
    // block is the switch's crossfade.
    QLAmplitude chopper;
    onChopper (chopper, 48000.0, 512, 48000.0f / 512.0f, 2.0f, 100.0f, 0.0f);
    juce::AudioBuffer<float> block (2, 512);
    fxtest::fillConstant (block, 0.5f);
    fxtest::run (chopper, block);
    fxtest::fillConstant (block, 0.5f);
    fxtest::run (chopper, block);
    for (int i = 0; i < 512; ++i)
    {
        // The first block was exactly one cycle, so this one starts at phase 0 and sample i is
        // read at (i + 1) / 512. Sample 255 is the first at 0.5 and goes low; sample 511 has
        // wrapped to 0 and is high again. The input of 0.5 times the gain of 2 gives 1.
        const float expected = i < 255 ? 1.0f : (i < 511 ? 0.0f : 1.0f);   // read after each step
        ASSERT_EQ (block.getSample (1, i), expected) << i;
    }

    for (double rate : fxtest::testRates)
    {
        QLAmplitude identity;
        // At depth 0 the gain is 1 whatever the shape, so even the crossfading first block must
        // equal its input and none is skipped.
        onChopper (identity, rate, 256, 7.0f, 8.0f, 0.0f, 0.0f);
        juce::AudioBuffer<float> b (2, 256);
        for (int n = 0; n < 5; ++n)
        {
            fxtest::fillSine (b, 1000.0, rate, 0.7f, n * 256);
            const auto input = b;
            fxtest::run (identity, b);
            for (int i = 0; i < 256; i += 5)
                ASSERT_NEAR (b.getSample (0, i), input.getSample (0, i), 1.0e-6f) << rate;
        }
    }
}

TEST (QLAmplitude, SmoothingRampsEachStepAndARateChangeKeepsThePhase)
{
    // 0.1 s of smoothing at 48 kHz: each square step becomes a 4800-sample ramp. The square's
    // half cycle is 8192 samples, so its first step down comes at sample 8191.
    QLAmplitude chopper;
    onChopper (chopper, 48000.0, 4096, 48000.0f / 16384.0f, 2.0f, 100.0f, 0.1f);
    juce::AudioBuffer<float> block (1, 4096);
    float at[4][4096];
    for (auto& b : at)
    {
        fxtest::fillConstant (block, 1.0f);
        fxtest::run (chopper, block);
        std::copy (block.getReadPointer (0), block.getReadPointer (0) + 4096, b);
    }
    // at[n][i] is sample n x 4096 + i of the run, so this is sample 4799, the last of the 4800
    // ramp steps from gain 1 to 2.
    EXPECT_NEAR (at[1][703], 2.0f, 1.0e-5f) << "the ramp up from 1 took 4800 samples";
    EXPECT_NEAR (at[1][600], 1.0f + 4697.0f / 4800.0f, 1.0e-3f);   // float steps add up
    EXPECT_NEAR (at[1][4094], 2.0f, 1.0e-5f);
    // Sample 8191 is the first step of the ramp down, which covers 2 in 4800 steps. Step 2400
    // falls on sample 10590, at[2][2398], with the gain at 1, and step 4800 on sample 12990,
    // at[3][702], with the gain at 0.
    EXPECT_NEAR (at[1][4095], 2.0f - 2.0f / 4800.0f, 1.0e-4f);
    EXPECT_NEAR (at[2][0], 2.0f - 4.0f / 4800.0f, 1.0e-4f);
    EXPECT_NEAR (at[2][2398], 1.0f, 1.0e-4f);
    EXPECT_GT (at[3][701], 0.0f);
    EXPECT_EQ (at[3][702], 0.0f) << "4800 samples after the step";
    EXPECT_EQ (at[3][1000], 0.0f);

    const float phase = chopper.getLfo().getPhase();
    // A new rate changes the increment at once but must not restart the cycle, or the gain would
    // jump in mid-note.
    chopper.setParameter (QLAmplitude::rateIndex, 3.0f);
    EXPECT_EQ (chopper.getLfo().getPhase(), phase);
    EXPECT_FLOAT_EQ (chopper.getLfo().getIncrement(), 3.0f / 48000.0f);
}
