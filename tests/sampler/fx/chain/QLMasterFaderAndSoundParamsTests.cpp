// The layer chain's first and last units: the parameter store with its meters, and the fader.

#include "../../SamplerTestSupport.h"
#include "../dsp/FxTestSignals.h"

#include "sampler/engine/parameters/QLSamplerGainCurve.h"
#include "sampler/engine/slot/QLSamplerFX.h"
#include "sampler/fx/chain/QLMasterFader.h"
#include "sampler/fx/chain/QLSoundParams.h"

#include <cstring>

// The top of the fader is a gain of 1.9953, about 6 dB, and unity sits at 0.7408 of its travel.
TEST (QLMasterFader, PositionsMapThroughTheGainCurveAndItsInverse)
{
    EXPECT_NEAR (samplerGainCurveInverse (1.0f), 0.74081822f, 1.0e-7f);
    struct Case { float position, gain; };
    for (const auto& c : { Case { 1.0f, 1.9953f }, Case { 0.5f, 0.4044f }, Case { 0.0f, 0.0f }, Case { 0.74081822f, 1.0f } })
    {
        EXPECT_NEAR (samplerGainCurve (c.position), c.gain, 1.0e-4f) << c.position;
        if (c.gain > 0.0f)
            EXPECT_NEAR (samplerGainCurveInverse (samplerGainCurve (c.position)), c.position, 1.0e-6f);
    }
}

TEST (QLMasterFader, APositionChangeRampsOverOneMillisecond)
{
    struct Case { double rate; int steps; };
    // One millisecond is cut to whole samples: 44100 x 0.001 = 44.1 gives 44 steps.
    for (const auto& c : { Case { 44100.0, 44 }, Case { 48000.0, 48 }, Case { 96000.0, 96 } })
    {
        QLMasterFader fader;
        fader.prepareToPlay (c.rate, 256);
        fader.setParameter (QLMasterFader::onIndex, 1.0f);
        juce::AudioBuffer<float> block (2, 256);
        fxtest::fillConstant (block, 1.0f);
        // The first block after switching on is not measured; the second has to come out at unity.
        // The fader works in place, so the block is filled again before each run.
        fxtest::run (fader, block);
        fxtest::fillConstant (block, 1.0f);
        fxtest::run (fader, block);
        EXPECT_FLOAT_EQ (block.getSample (0, 200), 1.0f) << "unity passes the block unchanged";

        fader.setParameter (QLMasterFader::levelIndex, 1.0f);
        fxtest::fillConstant (block, 1.0f);
        fxtest::run (fader, block);
        const float target = samplerGainCurve (1.0f);
        for (int ch = 0; ch < 2; ++ch)
        {
            // Index n - 1 carries step n. At 48 kHz index 46 is still under the target and index
            // 47 is on it.
            EXPECT_LT (block.getSample (ch, c.steps - 2), target) << c.rate;
            EXPECT_FLOAT_EQ (block.getSample (ch, c.steps - 1), target) << c.rate;
            EXPECT_FLOAT_EQ (block.getSample (ch, 255), target);
        }
        // Half the steps give half the rise: at 48 kHz index 23 is step 24 of 48, so the gain is 1
        // + 0.9953 x 0.5 = 1.4977.
        EXPECT_NEAR (block.getSample (0, c.steps / 2 - 1), 1.0f + (target - 1.0f) * 0.5f, 1.0e-5f) << "a linear ramp";

        // No block runs after this change, so the gain can reach 0 only if prepareToPlay drops the
        // ramp.
        fader.setParameter (QLMasterFader::levelIndex, 0.0f);
        fader.prepareToPlay (c.rate, 256);
        EXPECT_EQ (fader.getCurrentGain(), 0.0f) << "preparing snaps to the position";
    }
}

// A fader made on its own starts switched off, but the chain turns it on. Its position is the one
// the curve maps to a gain of 1, so a new chain has to pass a sine through unchanged.
TEST (QLMasterFader, ANewChainStartsWithTheFaderOnAtUnity)
{
    QLSamplerFX chain;
    EXPECT_EQ (chain.getParameterValue ("masterfade_on"), 1.0f);
    EXPECT_NEAR (chain.getParameterValue ("masterfade_vol"), 0.74081822f, 1.0e-6f);

    chain.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> block (2, 256);
    juce::MidiBuffer midi;
    for (int i = 0; i < 3; ++i)
    {
        // The offset of i * 256 samples continues the sine from block to block, with no jump at
        // the borders.
        fxtest::fillSine (block, 440.0, 48000.0, 0.5f, i * 256);
        const auto input = block;
        chain.process (block, midi, nullptr);
        for (int s = 0; s < 256; s += 17)
            EXPECT_NEAR (block.getSample (0, s), input.getSample (0, s), 1.0e-6f);
    }
}

TEST (QLSoundParams, HoldsTheLayerParametersAndMetersWithoutTouchingTheBlock)
{
    QLSoundParams store;
    ASSERT_EQ (store.getNumParameters(), 98);
    struct Row { int index; float value; };
    // Spot checks of the defaults by index, read before any parameter is set.
    for (const auto& r : { Row { 0, 1.0f }, Row { 4, 0.001f }, Row { 7, 100.0f }, Row { 8, 0.1f }, Row { 14, 100.0f },
                           Row { 24, 127.0f }, Row { 25, 60.0f }, Row { 33, 12.0f }, Row { 34, -12.0f }, Row { 35, 60.0f },
                           Row { 74, 47.0f }, Row { 76, 13.0f }, Row { 77, 13.0f }, Row { 87, 0.5f }, Row { 92, 20.0f },
                           Row { 94, 0.5f }, Row { 97, 1.0f }, Row { 2, 0.0f }, Row { 9, 0.0f } })
        EXPECT_EQ (store.getParameter (r.index), r.value) << "index " << r.index;
    ASSERT_EQ (store.getNumMeterOutputs(), 12);

    store.prepareToPlay (48000.0, 512);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (store.getMeterOutput (i), 0.0f);

    store.setParameter (0, 0.0f);   // ignored: the store always meters
    juce::AudioBuffer<float> block (2, 512);
    fxtest::fillConstant (block, 0.0f);
    block.setSample (0, 10, 1.5f);
    block.setSample (1, 20, -0.25f);
    // The same peaks are run three times because the clip output is checked after repeated blocks
    // over 1. Comparing bytes catches even a change in the last bit of a sample.
    for (int i = 0; i < 3; ++i)
    {
        const auto input = block;
        fxtest::run (store, block);
        for (int c = 0; c < 2; ++c)
            ASSERT_EQ (std::memcmp (block.getReadPointer (c), input.getReadPointer (c), 512 * sizeof (float)), 0);
    }
    // The 1.5 peak is at sample 10 and the level falls by 20 dB per second. Over the remaining 500
    // or so samples of the block that is about 0.2 dB, which leaves roughly 1.46.
    EXPECT_GT (store.getMeterOutput (QLSoundParams::leftLevelOutput), 1.4f);
    // The level ignores the sign of a sample: -0.25 reads as 0.25.
    EXPECT_NEAR (store.getMeterOutput (QLSoundParams::rightLevelOutput), 0.25f, 0.01f);
    EXPECT_EQ (store.getMeterOutput (QLSoundParams::leftClipOutput), 1.0f) << "three blocks over 1";
    EXPECT_EQ (store.getMeterOutput (QLSoundParams::rightClipOutput), 0.0f);
    for (int i : { 0, 1, 2, 3, 6, 7, 10, 11 })
        EXPECT_EQ (store.getMeterOutput (i), 0.0f);

    // After the signal stops the level falls 20 dB per second.
    fxtest::fillConstant (block, 0.0f);
    for (int i = 0; i < 94; ++i)   // 94 x 512 samples ~ 1 s
        fxtest::run (store, block);
    // 20 dB is a factor of ten, so one second takes the level from 0.25 to 0.025.
    EXPECT_NEAR (store.getMeterOutput (QLSoundParams::rightLevelOutput), 0.025f, 0.002f);

    qltest::LogCapture log;
    // The capture is opened just before this write, so assertions from earlier calls are not in
    // the count.
    store.setParameter (QLSoundParams::reverseIndex, 1.0f);
    EXPECT_EQ (qlsamplertest::countAssertions (log), 1);
}
