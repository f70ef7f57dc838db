// The phaser: the sweep's ends in either order, the wet level, a frozen sweep and the block check.

#include "../../SamplerTestSupport.h"
#include "../dsp/FxTestSignals.h"

#include "sampler/fx/modulation/QLPhaser.h"

#include <cmath>
#include <initializer_list>
#include <utility>

namespace
{
// Runs the phaser on repeatable noise or steady tones and judges it by output alone, since no
// internal state is read. The noise helper builds a fresh unit with the given settings and returns
// the last block, with that block's input on request. Its random seed is fixed, so two calls with
// equal block counts receive the same noise and differ only through their settings. The tone tests
// measure levels block by block to tell a still sweep from a moving one.
juce::AudioBuffer<float> phasedNoise (std::initializer_list<std::pair<int, float>> settings, int blocks, juce::AudioBuffer<float>* input = nullptr)
{
    QLPhaser unit;
    for (const auto& [index, value] : settings)
        unit.setParameter (index, value);
    unit.prepareToPlay (48000.0, 256);
    unit.setParameter (QLPhaser::onIndex, 1.0f);
    juce::AudioBuffer<float> block (2, 256);
    juce::Random random (13);
    for (int n = 0; n < blocks; ++n)
    {
        fxtest::fillNoise (block, random, 0.5f);
        // Overwritten on each pass, so the caller ends up with the input of the same block that is
        // returned. The copy has to come before the run, which works in place.
        if (input != nullptr)
            *input = block;
        fxtest::run (unit, block);
    }
    return block;
}
}

TEST (QLPhaser, SwappingTheEndsOfTheSweepGivesTheSameOutput)
{
    // 40 blocks are 10240 samples, a little over 0.2 s, so the sweep has moved and filter states
    // have built up before the two outputs are compared.
    const auto forward = phasedNoise ({ { QLPhaser::minIndex, 300.0f }, { QLPhaser::maxIndex, 5000.0f } }, 40);
    const auto swapped = phasedNoise ({ { QLPhaser::minIndex, 5000.0f }, { QLPhaser::maxIndex, 300.0f } }, 40);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (forward.getSample (ch, i), swapped.getSample (ch, i));
}

TEST (QLPhaser, TheWetLevelScalesThePhasedSignalAddedToTheDry)
{
    // The phased part is the output less the input: at wet -120 it is 2^-20 of its level at 0.
    juce::AudioBuffer<float> inputFull, inputQuiet;
    const auto full = phasedNoise ({ { QLPhaser::wetIndex, 0.0f } }, 6, &inputFull);
    const auto quiet = phasedNoise ({ { QLPhaser::wetIndex, -120.0f } }, 6, &inputQuiet);
    for (int i = 0; i < 256; ++i)
    {
        const double phased = full.getSample (0, i) - inputFull.getSample (0, i);
        const double scaled = quiet.getSample (0, i) - inputQuiet.getSample (0, i);
        // 2^-20 is about -120.4 dB, so the factor is a power of two and not exactly 10^-6. The
        // tolerance is absolute because the small phased part is added to dry samples of up to
        // 0.5, where neighbouring floats are already about 3e-8 apart.
        ASSERT_NEAR (scaled, phased / 1048576.0, 1.0e-7);
    }
    double energy = 0.0;
    for (int i = 0; i < 256; ++i)
        energy += std::abs (full.getSample (0, i) - inputFull.getSample (0, i));
    // Without this, a unit that added nothing at all would pass the loop above with 0 on both
    // sides.
    EXPECT_GT (energy, 1.0);
}

TEST (QLPhaser, RateZeroFreezesTheSweep)
{
    // Frozen at phase 0 the notches stay put: a steady tone comes out at a steady level.
    QLPhaser unit;
    unit.setParameter (QLPhaser::rateIndex, 0.0f);
    unit.prepareToPlay (48000.0, 4800);
    unit.setParameter (QLPhaser::onIndex, 1.0f);
    juce::AudioBuffer<float> block (2, 4800);
    double levels[6] {};
    for (int n = 0; n < 6; ++n)
    {
        // 4800 samples at 48 kHz hold 70 whole periods of 700 Hz, so a block's level does not
        // depend on where in the period it starts.
        fxtest::fillSine (block, 700.0, 48000.0, 0.3f, n * 4800);
        fxtest::run (unit, block);
        levels[n] = fxtest::rmsOf (block, 0, 0, 4800);
    }
    // Blocks 0 and 1 are left out, as they contain the switch-on and the filters settling. The two
    // levels compared lie three blocks, or 0.3 s, apart and may differ by a thousandth.
    EXPECT_NEAR (levels[5], levels[2], levels[2] * 1.0e-3);

    // A running sweep moves the level of the same tone.
    QLPhaser sweeping;
    sweeping.prepareToPlay (48000.0, 480);
    sweeping.setParameter (QLPhaser::onIndex, 1.0f);
    // Short blocks of 10 ms follow the moving notches more closely, and each still holds 7 whole
    // periods of the tone. A hundred of them cover one second of the sweep.
    juce::AudioBuffer<float> shortBlock (2, 480);
    double lowest = 10.0, highest = 0.0;
    for (int n = 0; n < 100; ++n)
    {
        fxtest::fillSine (shortBlock, 700.0, 48000.0, 0.3f, n * 480);
        fxtest::run (sweeping, shortBlock);
        if (n > 2)
        {
            lowest = juce::jmin (lowest, fxtest::rmsOf (shortBlock, 0, 0, 480));
            highest = juce::jmax (highest, fxtest::rmsOf (shortBlock, 0, 0, 480));
        }
    }
    EXPECT_GT (highest, lowest * 1.5);
}

TEST (QLPhaser, ABlockOfAnotherLengthIsReportedAndStillProcessed)
{
    QLPhaser unit;
    unit.prepareToPlay (48000.0, 256);
    unit.setParameter (QLPhaser::onIndex, 1.0f);
    juce::AudioBuffer<float> block (2, 256);
    block.clear();
    // A block of the prepared length goes first, so the switch-on is over before the short block
    // arrives.
    fxtest::run (unit, block);

    // Capturing starts only now, so what is counted comes from the 100-sample block.
    qltest::LogCapture log;
    juce::AudioBuffer<float> shorter (2, 100);
    juce::Random random (6);
    fxtest::fillNoise (shorter, random, 0.5f);
    const juce::AudioBuffer<float> input (shorter);
    fxtest::run (unit, shorter);
    EXPECT_GE (qlsamplertest::countAssertions (log), 1);
    // A changed sample shows that the block was processed and not passed through after the report.
    EXPECT_NE (shorter.getSample (0, 50), input.getSample (0, 50));
}
