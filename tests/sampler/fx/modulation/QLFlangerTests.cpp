// The alternative flanger: the mix, a fixed delay read exactly, and the restart of the sweep.

#include "../../SamplerTestSupport.h"
#include "../dsp/FxTestSignals.h"

#include "sampler/fx/modulation/QLFlanger.h"

#include <vector>

namespace
{
// Checks the alternative flanger through its output and through the delay in milliseconds that it
// reports for each channel. A unit is prepared first and then switched on, and its first block
// crossfades, so comparisons with the input begin after it. The sweep tests read the delay once
// per block, which makes the block length the resolution of what they see.
void startAltFlanger (QLFlanger& unit, int blockSize)
{
    unit.prepareToPlay (48000.0, blockSize);
    unit.setParameter (QLFlanger::onIndex, 1.0f);
}
}

TEST (QLFlanger, MixZeroReturnsTheInput)
{
    QLFlanger unit;
    unit.setParameter (QLFlanger::mixIndex, 0.0f);
    // The feedback is left strong on purpose here: whatever circulates in the delay line, none of
    // it may reach the output at mix 0.
    unit.setParameter (QLFlanger::feedbackIndex, 0.7f);
    startAltFlanger (unit, 256);
    juce::AudioBuffer<float> block (2, 256);
    juce::Random random (2);
    for (int n = 0; n < 5; ++n)
    {
        fxtest::fillNoise (block, random, 0.5f);
        const juce::AudioBuffer<float> input (block);
        fxtest::run (unit, block);
        if (n > 0)   // past the crossfading block
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    ASSERT_EQ (block.getSample (ch, i), input.getSample (ch, i));
    }
}

TEST (QLFlanger, DepthZeroInTriangleModeKeepsTheCentreDelay)
{
    // 5 ms at 48 kHz is 240 samples: wet only, the output is the input 240 samples late.
    QLFlanger unit;
    unit.setParameter (QLFlanger::depthIndex, 0.0f);
    unit.setParameter (QLFlanger::speedIndex, 5.0f);
    unit.setParameter (QLFlanger::mixIndex, 1.0f);
    startAltFlanger (unit, 512);
    juce::AudioBuffer<float> block (2, 512);
    std::vector<float> history;
    for (int n = 0; n < 4; ++n)
    {
        fxtest::fillSine (block, 440.0, 48000.0, 0.5f, n * 512);
        // The input is recorded before the run, which overwrites the block with the output.
        for (int i = 0; i < 512; ++i)
            history.push_back (block.getSample (0, i));
        fxtest::run (unit, block);
        EXPECT_EQ (unit.getDelay (0), 5.0f);
        EXPECT_EQ (unit.getDelay (1), 5.0f);
        // The earliest sample looked up is at 2 x 512 - 240 = 784, inside the second block, so the
        // index never falls below 0 and nothing from the first block is compared.
        if (n > 1)   // reading past the crossfaded first block
            for (int i = 0; i < 512; ++i)
                ASSERT_NEAR (block.getSample (0, i), history[(size_t) (n * 512 + i - 240)], 1.0e-6f);
    }
}

TEST (QLFlanger, TheSweepsStayInTheirRangesAndAChangeRestartsThemAtTheCentre)
{
    // The bounds follow from the 5 ms centre D. Triangle at depth 0.5: S = 4.9 x 0.5 = 2.45,
    // giving 2.55 to 7.45. Sine: 0.1 to 2 x 5 - 0.1 = 9.9, for both depths.
    struct Case
    {
        float lfo, depth, low, high;
    };
    // Triangle: D - S .. D + S with S = (D - 0.1) x depth; sine: 0.1 .. 2D - 0.1 whatever the depth.
    const Case cases[] = { { 0.0f, 0.5f, 2.55f, 7.45f }, { 1.0f, 0.5f, 0.1f, 9.9f }, { 1.0f, 0.0f, 0.1f, 9.9f } };
    for (const auto& c : cases)
    {
        QLFlanger unit;
        unit.setParameter (QLFlanger::lfoIndex, c.lfo);
        unit.setParameter (QLFlanger::depthIndex, c.depth);
        unit.setParameter (QLFlanger::speedIndex, 2.0f);
        // A block of 48 samples lasts 1 ms, so the delay is read every millisecond over the two
        // seconds of 2000 blocks, and a turning point can fall between two readings. The tolerance
        // of 0.05 covers that.
        startAltFlanger (unit, 48);
        juce::AudioBuffer<float> block (2, 48);
        // Both start outside their side of the range, so the first reading replaces them.
        float lowest = 100.0f, highest = 0.0f;
        for (int n = 0; n < 2000; ++n)
        {
            fxtest::fillSine (block, 440.0, 48000.0, 0.5f, n * 48);
            fxtest::run (unit, block);
            lowest = juce::jmin (lowest, unit.getDelay (0));
            highest = juce::jmax (highest, unit.getDelay (0));
        }
        EXPECT_NEAR (lowest, c.low, 0.05f) << c.lfo << " " << c.depth;
        EXPECT_NEAR (highest, c.high, 0.05f) << c.lfo << " " << c.depth;

        // Feedback has no part in the sweep's range, yet changing it restarts the sweep. No block
        // runs before the delays are read, so the restart happens within the parameter call.
        unit.setParameter (QLFlanger::feedbackIndex, 0.3f);
        EXPECT_EQ (unit.getDelay (0), 5.0f);
        EXPECT_EQ (unit.getDelay (1), 5.0f);
    }
}
