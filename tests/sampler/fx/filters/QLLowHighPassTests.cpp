// The low and high pass pair: neutral ends skip their filter, limits, and kept coefficients.

#include "../../SamplerTestSupport.h"
#include "../dsp/FxTestSignals.h"

#include "sampler/fx/filters/QLLowHighPass.h"

#include <cmath>

namespace
{
// Drives a QLLowHighPass with noise and sines and checks when each of its two filters runs, and
// with which coefficients. The tests switch a unit on, spend its first block on the switching
// crossfade, then compare output with input sample by sample. A skipped filter has to return
// exactly equal floats, while a running one is checked through its coefficients or the level it
// leaves. Parameters persist across preparation, so a test may set a cutoff before or after
// preparing.
bool sameLhpCoefficients (const juce::IIRCoefficients& a, const juce::IIRCoefficients& b)
{
    for (int i = 0; i < 5; ++i)
        if (a.coefficients[i] != b.coefficients[i])
            return false;
    return true;
}

/** Whether the unit, already switched on past its first block, passes noise bit-exact. */
bool passesBitExact (QLLowHighPass& unit, int blockSize)
{
    juce::AudioBuffer<float> block (2, blockSize);
    juce::Random random (8);
    for (int n = 0; n < 3; ++n)
    {
        // The block is processed in place, so the input is copied before the run to have something
        // to compare with.
        fxtest::fillNoise (block, random, 0.5f);
        const juce::AudioBuffer<float> input (block);
        fxtest::run (unit, block);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                if (block.getSample (ch, i) != input.getSample (ch, i))
                    return false;
    }
    return true;
}

void startLowHighPass (QLLowHighPass& unit, double rate)
{
    // The unit is switched on only after it has been prepared, and the first block is silent, so
    // the filters have no earlier signal ringing in them when a test begins.
    unit.prepareToPlay (rate, 256);
    unit.setParameter (QLLowHighPass::onIndex, 1.0f);
    juce::AudioBuffer<float> first (2, 256);
    first.clear();
    fxtest::run (unit, first);   // the crossfading block
}
}

TEST (QLLowHighPass, TheNeutralEndsPassTheSignalBitExact)
{
    for (const double rate : fxtest::testRates)
    {
        QLLowHighPass unit;
        startLowHighPass (unit, rate);
        EXPECT_EQ (unit.getLowPassCutoff(), 20000.0f) << rate;
        EXPECT_EQ (unit.getHighPassCutoff(), 0.0f) << rate;
        EXPECT_TRUE (passesBitExact (unit, 256)) << rate;
    }
}

TEST (QLLowHighPass, CutoffsAreLimitedAndAt32kHzTheLowPassAlwaysRuns)
{
    QLLowHighPass unit;
    unit.setParameter (QLLowHighPass::lowPassIndex, 5.0f);
    startLowHighPass (unit, 48000.0);
    // 5 Hz is below the lower limit, so both the reported cutoff and the coefficients have to be
    // those of 10 Hz.
    EXPECT_EQ (unit.getLowPassCutoff(), 10.0f);
    EXPECT_TRUE (sameLhpCoefficients (unit.getLowPassCoefficients(), juce::IIRCoefficients::makeLowPass (48000.0, 10.0)));

    QLLowHighPass slow;
    slow.setParameter (QLLowHighPass::lowPassIndex, 22000.0f);
    startLowHighPass (slow, 32000.0);
    EXPECT_EQ (slow.getLowPassCutoff(), 16000.0f) << "half the rate, below 20 kHz: the low-pass runs";
    EXPECT_TRUE (sameLhpCoefficients (slow.getLowPassCoefficients(), juce::IIRCoefficients::makeLowPass (32000.0, 16000.0)));

    // Preparing at 48 kHz lifts the limit: 22 kHz skips the low-pass again.
    startLowHighPass (slow, 48000.0);
    EXPECT_EQ (slow.getLowPassCutoff(), 22000.0f);
    EXPECT_TRUE (passesBitExact (slow, 256));
}

TEST (QLLowHighPass, AHighPassAtZeroIsSkippedAndKeepsItsCoefficients)
{
    QLLowHighPass unit;
    startLowHighPass (unit, 48000.0);
    unit.setParameter (QLLowHighPass::highPassIndex, 1000.0f);
    // Besides showing that the filter runs, this call processes at least one block after the
    // change, before the coefficients are read.
    EXPECT_FALSE (passesBitExact (unit, 256));
    // A copy by value: the comparison after the cutoff returns to 0 needs the old numbers, not a
    // view of the unit's current ones.
    const auto active = unit.getHighPassCoefficients();
    EXPECT_TRUE (sameLhpCoefficients (active, juce::IIRCoefficients::makeHighPass (48000.0, 1000.0)));

    unit.setParameter (QLLowHighPass::highPassIndex, 0.0f);
    EXPECT_TRUE (passesBitExact (unit, 256));
    EXPECT_TRUE (sameLhpCoefficients (unit.getHighPassCoefficients(), active));

    // Raised again, it cuts: a 100 Hz tone through a 1 kHz high-pass loses about 40 dB.
    unit.setParameter (QLLowHighPass::highPassIndex, 1000.0f);
    juce::AudioBuffer<float> block (2, 4800);
    for (int n = 0; n < 3; ++n)
    {
        fxtest::fillSine (block, 100.0, 48000.0, 0.5f, n * 4800);
        fxtest::run (unit, block);
    }
    // Only the last of the three blocks is measured, when the filter has settled. A second-order
    // high-pass lets through about (100 / 1000)^2 = 0.01 of the tone, and the bound of 0.02 leaves
    // a factor of two. 4800 samples hold ten whole periods, so the phase does not affect the
    // level.
    EXPECT_LT (fxtest::rmsOf (block, 0, 0, 4800), 0.5 / std::sqrt (2.0) * 0.02);
}
