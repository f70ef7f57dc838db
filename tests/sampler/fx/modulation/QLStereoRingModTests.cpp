// The ring modulator: whole-hertz steps, depth, its tables per sample rate.

#include "../dsp/FxUnitContract.h"

#include "sampler/fx/modulation/QLStereoRingMod.h"

#include <cmath>

// Checks the ring modulator by feeding it a constant 1, so that its output is the modulating gain
// itself and can be compared with a computed sine. The unit steps through a table with one entry
// per sample of a second, advancing by the whole hertz of its frequency and wrapping at the
// table's end. Tests read the table's size and position to follow preparation at the same or
// another rate. The first block holds the switching crossfade and is left out of the sample
// checks.
TEST (QLStereoRingMod, RunsAtTheWholeHertzOfItsFrequency)
{
    QLStereoRingMod m;
    // The fraction is dropped, not rounded: 2.7 runs at 2 Hz, as the expected sine below shows.
    m.setParameter (QLStereoRingMod::frequencyIndex, 2.7f);
    m.prepareToPlay (48000.0, 480);
    juce::AudioBuffer<float> block (2, 480);
    for (int n = 0; n < 10; ++n)
    {
        fxtest::fillConstant (block, 1.0f);
        fxtest::run (m, block);
        if (n > 0)   // after the switch's crossfade: depth 2 gives the sine itself
            for (int i = 0; i < 480; i += 37)
                ASSERT_NEAR (block.getSample (1, i), std::sin (2.0 * juce::MathConstants<double>::pi * 2.0 * (n * 480 + i) / 48000.0), 1.0e-4)
                    << n << " " << i;
    }
    // Ten blocks are 4800 samples at 2 entries each, so the position is 9600. The skipped first
    // block counts too, as the table advances during the crossfade.
    EXPECT_EQ (m.getTablePosition(), (4800 * 2) % 48000);
}

TEST (QLStereoRingMod, DepthZeroIsTheIdentityAndDepthOneSwingsBetweenSilenceAndUnity)
{
    // A gain of 1 - d/2 + (d/2) x sine fits these cases: constant 1 at depth 0, 0 to 1 at depth 1,
    // and the bare sine at depth 2 in the test above.
    struct Case { float depth, lowest, highest; };
    for (const auto& c : { Case { 0.0f, 1.0f, 1.0f }, Case { 1.0f, 0.0f, 1.0f } })
    {
        QLStereoRingMod m;
        m.setParameter (QLStereoRingMod::depthIndex, c.depth);
        // 50 Hz has a period of 960 samples, exactly one block, so each measured block passes
        // through both extremes.
        m.setParameter (QLStereoRingMod::frequencyIndex, 50.0f);
        m.prepareToPlay (48000.0, 960);
        juce::AudioBuffer<float> block (2, 960);
        float lo = 10.0f, hi = -10.0f;
        for (int n = 0; n < 3; ++n)
        {
            fxtest::fillConstant (block, 1.0f);
            fxtest::run (m, block);
            if (n > 0)
                for (int i = 0; i < 960; ++i)
                {
                    lo = std::min (lo, block.getSample (0, i));
                    hi = std::max (hi, block.getSample (0, i));
                }
        }
        EXPECT_NEAR (lo, c.lowest, 1.0e-4f) << c.depth;
        EXPECT_NEAR (hi, c.highest, 1.0e-4f) << c.depth;
        if (c.depth == 0.0f)
            EXPECT_EQ (lo, 1.0f) << "bit-exact";
    }
}

TEST (QLStereoRingMod, ANewSampleRateRebuildsTheTablesAndRestarts)
{
    QLStereoRingMod m;
    m.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> block (2, 256);
    for (int n = 0; n < 3; ++n)
        fxtest::run (m, block);
    EXPECT_EQ (m.getTableSize(), 48000);
    // Three blocks at the default 20 Hz move the position to 768 x 20 = 15360, well away from 0. A
    // value of 0 here would hide whether the next calls restart it.
    EXPECT_NE (m.getTablePosition(), 0);

    const int kept = m.getTablePosition();
    // Only the block length changes, which must not disturb the running modulation.
    m.prepareToPlay (48000.0, 512);
    EXPECT_EQ (m.getTablePosition(), kept) << "the same rate keeps the tables and the position";

    m.prepareToPlay (44100.0, 256);
    EXPECT_EQ (m.getTableSize(), 44100);
    EXPECT_EQ (m.getTablePosition(), 0);
}

TEST (QLStereoRingMod, UnitsPreparedAtTwoRatesEachRunOnTheTablesOfTheirOwnRate)
{
    // Units share the tables of a rate: one prepared at another rate afterwards leaves the
    // first unit's tables as they were.
    QLStereoRingMod first, second;
    for (auto* m : { &first, &second })
        m->setParameter (QLStereoRingMod::frequencyIndex, 2.0f);
    first.prepareToPlay (48000.0, 480);
    // Prepared before either unit runs, so tables overwritten by the second rate would already
    // spoil the first unit's first checked block.
    second.prepareToPlay (1000.0, 480);
    juce::AudioBuffer<float> block (2, 480);
    for (int n = 0; n < 4; ++n)
    {
        for (auto* m : { &first, &second })
        {
            // Both units use the same buffer in turn, so it is refilled for each of them.
            fxtest::fillConstant (block, 1.0f);
            fxtest::run (*m, block);
            // At 1000 Hz the table ends after 1000 samples of time, inside the third block, so
            // this unit is also checked across a wrap. At 48 kHz the 1920 samples stay within the
            // first second.
            const double rate = m == &first ? 48000.0 : 1000.0;
            if (n > 0)
                for (int i = 0; i < 480; i += 37)
                    ASSERT_NEAR (block.getSample (1, i), std::sin (2.0 * juce::MathConstants<double>::pi * 2.0 * std::fmod (n * 480 + i, rate) / rate), 1.0e-4)
                        << rate << " " << n << " " << i;
        }
    }
    EXPECT_EQ (first.getTableSize(), 48000);
    EXPECT_EQ (second.getTableSize(), 1000);
}

TEST (QLStereoRingMod, AFrequencyBeyondTheTableStaysInsideIt)
{
    // The first step equals the table's length, the second is many times longer, and the negative
    // ones would walk below the start. One subtraction of the table size could not bring the
    // larger ones back into range.
    for (float hz : { 48000.0f, 1.0e7f, -3.0f, -1.0e9f })
    {
        QLStereoRingMod m;
        m.setParameter (QLStereoRingMod::frequencyIndex, hz);
        m.prepareToPlay (48000.0, 256);
        juce::AudioBuffer<float> block (2, 256);
        for (int n = 0; n < 4; ++n)
        {
            fxtest::fillConstant (block, 0.5f);
            fxtest::run (m, block);
            // Asserted after each block, since a position outside the table would be used for
            // reading in the next one.
            ASSERT_GE (m.getTablePosition(), 0) << hz;
            ASSERT_LT (m.getTablePosition(), 48000) << hz;
        }
        EXPECT_TRUE (fxcontract::finiteBlock (block));
    }
}

TEST (QLStereoRingMod, KeepsTheUnitContract)
{
    QLStereoRingMod m;
    EXPECT_EQ (m.getNumParameters(), 7);
    // This default is what the rate test above relies on when it expects the position to have
    // moved.
    EXPECT_EQ (m.getParameter (QLStereoRingMod::frequencyIndex), 20.0f);
    EXPECT_EQ (fxcontract::allocationsWhileProcessing (m), 0);
    EXPECT_EQ (fxcontract::firstParameterLeavingNaN<QLStereoRingMod>(), -1);
    fxcontract::expectMonoBlockReported<QLStereoRingMod>();
}
