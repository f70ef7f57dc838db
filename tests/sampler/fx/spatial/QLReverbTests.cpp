// The reverb: its dry path, its tail after switching, freezing, and the unit contract.

#include "../dsp/FxUnitContract.h"

#include "sampler/fx/spatial/QLReverb.h"

namespace
{
// Processes in place and leaves the last output in the block, which is what the tests measure
// afterwards. An amplitude of 0 feeds silence, so whatever then comes out is the reverb's tail.
// The random source is passed in so that the noise runs on between calls.
void processReverbBlocks (QLReverb& r, int blocks, float amplitude, juce::Random& random, juce::AudioBuffer<float>& block)
{
    for (int n = 0; n < blocks; ++n)
    {
        if (amplitude > 0.0f)
            fxtest::fillNoise (block, random, amplitude);
        else
            block.clear();
        fxtest::run (r, block);
    }
}
}

TEST (QLReverb, WithNoWetLevelScalesTheDrySignalByTwiceTheDryLevel)
{
    QLReverb r;
    r.setParameter (QLReverb::wetIndex, 0.0f);
    r.setParameter (QLReverb::dryIndex, 0.4f);
    // The on switch is not touched: the unit starts switched on, as the ringing tail in the next
    // test also shows.
    r.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> block (2, 256);
    juce::Random random (2);
    processReverbBlocks (r, 1, 0.5f, random, block);   // the switch's crossfade

    for (int n = 0; n < 20; ++n)
    {
        fxtest::fillNoise (block, random, 0.5f);
        const auto in = block;
        fxtest::run (r, block);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; i += 17)
                ASSERT_NEAR (block.getSample (c, i), 0.8f * in.getSample (c, i), 1.0e-6f);
    }
    // Silence directly after 20 blocks of noise: with the wet level at 0 nothing of the noise may
    // still be heard.
    processReverbBlocks (r, 1, 0.0f, random, block);
    EXPECT_LT (fxtest::peakOf (block), 1.0e-7f) << "no tail";
}

TEST (QLReverb, SwitchedBackOnSoonAfterItPlaysNoOldTail)
{
    QLReverb r;
    r.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> block (2, 256);
    juce::Random random (3);
    processReverbBlocks (r, 20, 0.5f, random, block);
    processReverbBlocks (r, 1, 0.0f, random, block);
    ASSERT_GT (fxtest::peakOf (block), 1.0e-3f) << "the reverb rings on";

    r.setParameter (QLReverb::onIndex, 0.0f);
    processReverbBlocks (r, 10, 0.0f, random, block);   // 10 of the 100 flushing blocks
    r.setParameter (QLReverb::onIndex, 1.0f);
    for (int n = 0; n < 5; ++n)
    {
        processReverbBlocks (r, 1, 0.0f, random, block);
        // Exactly 0, not merely quiet, and from the first block after switching on, so nothing
        // left over may leak in through the crossfade either.
        EXPECT_EQ (fxtest::peakOf (block), 0.0f) << n;
    }
}

TEST (QLReverb, FreezeHoldsTheTail)
{
    QLReverb r;
    r.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> block (2, 512);
    juce::Random random (4);
    processReverbBlocks (r, 20, 0.5f, random, block);
    r.setParameter (QLReverb::freezeIndex, 1.0f);   // frozen, the reverb takes no more input
    // Ten silent blocks pass between the freeze and the first measurement, so the early level is
    // that of the frozen tail alone. The 300 blocks that follow last 300 x 512 / 48000 = 3.2
    // seconds.
    processReverbBlocks (r, 10, 0.0f, random, block);
    const double early = fxtest::rmsOf (block, 0, 0, 512);
    processReverbBlocks (r, 300, 0.0f, random, block);   // over three seconds
    const double late = fxtest::rmsOf (block, 0, 0, 512);
    // Makes sure there was a real tail to hold; otherwise the ratio below would compare residues.
    ASSERT_GT (early, 1.0e-3);
    EXPECT_GT (late, early * 0.5);
}

TEST (QLReverb, PassesItsParametersInTheReverbsOrder)
{
    QLReverb r;
    // Each parameter gets a value of its own, so two that were swapped on the way to the reverb
    // would show. The dry level is left alone and must read its default of 0.4. No prepareToPlay
    // is needed for the values to arrive.
    r.setParameter (QLReverb::sizeIndex, 0.9f);
    r.setParameter (QLReverb::dampingIndex, 0.1f);
    r.setParameter (QLReverb::widthIndex, 0.25f);
    r.setParameter (QLReverb::wetIndex, 7.0f);   // outside 0 .. 1: the top of the range
    const auto& p = r.getReverbParameters();
    EXPECT_EQ (p.roomSize, 0.9f);
    EXPECT_EQ (p.damping, 0.1f);
    EXPECT_EQ (p.width, 0.25f);
    EXPECT_EQ (p.wetLevel, 1.0f);
    EXPECT_EQ (p.dryLevel, 0.4f);
}

TEST (QLReverb, KeepsTheUnitContract)
{
    QLReverb r;
    EXPECT_EQ (r.getNumParameters(), 7);
    EXPECT_EQ (fxcontract::allocationsWhileProcessing (r), 0);
    // -1 stands for no parameter found. This check and the mono one take the type and not the unit
    // made above.
    EXPECT_EQ (fxcontract::firstParameterLeavingNaN<QLReverb>(), -1);
    fxcontract::expectMonoBlockReported<QLReverb>();
}
