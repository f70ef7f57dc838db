// The crusher: hold length, truncating quantiser, averaging, post filter and the clip ceiling.

#include "../../SamplerTestSupport.h"
#include "../dsp/FxTestSignals.h"

#include "sampler/fx/dynamics/QLDegrade.h"

#include <cmath>

namespace
{
/** A crusher prepared at the rate and switched on, past its first (crossfading) block. */
void startCrusher (QLDegrade& unit, double rate, int blockSize)
{
    unit.prepareToPlay (rate, blockSize);
    unit.setParameter (QLDegrade::onIndex, 1.0f);
    juce::AudioBuffer<float> silence (2, blockSize);
    silence.clear();
    fxtest::run (unit, silence);
}

/** Where a constant input settles after the post filter. */
float settledOutput (QLDegrade& unit, float input)
{
    juce::AudioBuffer<float> block (2, 512);
    for (int n = 0; n < 16; ++n)
    {
        fxtest::fillConstant (block, input);
        fxtest::run (unit, block);
    }
    return block.getSample (0, 511);
}
}

TEST (QLDegrade, AmountSetsTheHoldLength)
{
    const struct { float amount; int length; } cases[] = { { 0.0f, 0 }, { 21.0f, 1 }, { 100.0f, 128 } };
    for (const auto& c : cases)
    {
        EXPECT_EQ (QLDegrade::holdLengthFor (c.amount), c.length) << c.amount;
        QLDegrade unit;
        unit.setParameter (QLDegrade::amountIndex, c.amount);
        startCrusher (unit, 48000.0, 64);
        EXPECT_EQ (unit.getHoldLength(), c.length) << c.amount;
    }

    // Amount 100: a step in the input shows only when the next value is taken, 129 samples apart.
    QLDegrade unit;
    unit.setParameter (QLDegrade::amountIndex, 100.0f);
    unit.setParameter (QLDegrade::postFilterIndex, 0.5f);   // a 632 Hz corner that settles fast
    startCrusher (unit, 48000.0, 1024);
    juce::AudioBuffer<float> block (2, 1024);
    fxtest::fillConstant (block, 0.5f);
    for (int i = 0; i < 1024; ++i)
        block.setSample (0, i, i < 10 ? 0.5f : -0.5f);
    fxtest::run (unit, block);
    // The refresh falls at sample 7 (the silent block left the counter at 121): the average of
    // the silence held before and 0.5 holds until sample 136, then (0.5 - 0.5) / 2, then -0.5.
    EXPECT_NEAR (block.getSample (0, 128), 0.25f, 0.01f);
    EXPECT_NEAR (block.getSample (0, 260), 0.0f, 0.01f);
    EXPECT_NEAR (block.getSample (0, 1000), -0.5f, 0.01f);
}

TEST (QLDegrade, TruncatesTowardZeroAtTheBitDepth)
{
    const struct { float input, settled; } cases[] = { { 0.2f, 0.0f }, { -0.3f, -0.25f }, { 0.74f, 0.5f }, { -0.2f, 0.0f } };
    for (const auto& c : cases)
    {
        QLDegrade unit;
        unit.setParameter (QLDegrade::depthIndex, 4.0f);
        unit.setParameter (QLDegrade::amountIndex, 0.0f);
        startCrusher (unit, 48000.0, 512);
        EXPECT_NEAR (settledOutput (unit, c.input), c.settled, 1.0e-4f) << c.input;
    }
}

TEST (QLDegrade, AFullScaleInputNeverExceedsTheCeiling)
{
    EXPECT_NEAR (QLDegrade().getClipCeiling(), 1.0f, 1.0e-6f) << "not prepared yet";
    for (const double rate : fxtest::testRates)
        for (const float filter : { 0.5f, 0.95f, 1.0f })
        {
            QLDegrade unit;
            unit.setParameter (QLDegrade::depthIndex, 16.0f);
            unit.setParameter (QLDegrade::amountIndex, 0.0f);
            unit.setParameter (QLDegrade::postFilterIndex, filter);
            startCrusher (unit, rate, 512);
            EXPECT_NEAR (unit.getClipCeiling(), 0.98851f, 1.0e-5f);

            juce::AudioBuffer<float> block (2, 512);
            float peak = 0.0f;
            for (int n = 0; n < 20; ++n)
            {
                for (int i = 0; i < 512; ++i)
                    for (int ch = 0; ch < 2; ++ch)
                        block.setSample (ch, i, ((n * 512 + i) / 256) % 2 == 0 ? 1.0f : -1.0f);
                fxtest::run (unit, block);
                peak = juce::jmax (peak, fxtest::peakOf (block));
            }
            EXPECT_LE (peak, unit.getClipCeiling()) << rate << " " << filter;
            EXPECT_GT (peak, 0.9f) << rate << " " << filter;
        }
}

TEST (QLDegrade, ThePostFilterStaysStableWhenItsCornerPassesHalfTheRate)
{
    // 20 kHz at 32 kHz: the corner is kept below 16 kHz, so a sine comes through at its level
    // instead of the filter running away to the ceiling.
    QLDegrade unit;
    unit.setParameter (QLDegrade::postFilterIndex, 1.0f);
    unit.setParameter (QLDegrade::depthIndex, 16.0f);
    unit.setParameter (QLDegrade::amountIndex, 0.0f);
    startCrusher (unit, 32000.0, 512);
    EXPECT_NEAR (unit.getCutoff(), 20000.0f, 1.0f);
    juce::AudioBuffer<float> block (2, 512);
    double rms = 0.0;
    for (int n = 0; n < 40; ++n)
    {
        fxtest::fillSine (block, 1000.0, 32000.0, 0.5f, n * 512);
        fxtest::run (unit, block);
        rms = fxtest::rmsOf (block, 0, 0, 512);
    }
    EXPECT_NEAR (rms, 0.5 / std::sqrt (2.0), 0.05);
}

TEST (QLDegrade, IdsWithoutEffectChangeNothingAudible)
{
    QLDegrade plain, touched;
    startCrusher (plain, 48000.0, 256);
    startCrusher (touched, 48000.0, 256);
    touched.setParameter (1, 12.0f);    // crusher_bits
    touched.setParameter (22, 0.3f);    // crusher_output
    juce::AudioBuffer<float> a (2, 256), b (2, 256);
    for (int n = 0; n < 4; ++n)
    {
        fxtest::fillSine (a, 440.0, 48000.0, 0.7f, n * 256);
        fxtest::fillSine (b, 440.0, 48000.0, 0.7f, n * 256);
        fxtest::run (plain, a);
        fxtest::run (touched, b);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (a.getSample (1, i), b.getSample (1, i));
    }
}
