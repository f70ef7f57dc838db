// The saturator's curve at its edge amounts and the timing of an amount change.

#include "../dsp/FxUnitContract.h"

#include "sampler/fx/dynamics/QLSaturator.h"

namespace
{
/** The saturator's output for one input value, the switch's crossfade behind it. */
float saturated (QLSaturator& s, float x)
{
    juce::AudioBuffer<float> block (2, 32);
    fxtest::fillConstant (block, x);
    fxtest::run (s, block);
    return block.getSample (1, 31);
}
}

TEST (QLSaturator, ShapesBy1PlusKOver1PlusKTimesTheMagnitude)
{
    struct Case { float amount, in, out; };
    for (const auto& c : { Case { 50.0f, 0.5f, 0.75f }, Case { 50.0f, 1.0f, 1.0f }, Case { 50.0f, -0.5f, -0.75f },
                           Case { 0.0f, 0.3f, 0.3f }, Case { 0.0f, 1.5f, 1.0f }, Case { 0.0f, -7.0f, -1.0f },
                           Case { 100.0f, 0.5f, 1999.0f * 0.5f / 1000.0f }, Case { 250.0f, 0.5f, 1999.0f * 0.5f / 1000.0f },
                           Case { -20.0f, 0.3f, 0.3f } })
    {
        QLSaturator s;
        s.setParameter (QLSaturator::amountIndex, c.amount);
        s.prepareToPlay (48000.0, 32);
        saturated (s, 0.0f);   // the switch's crossfade
        EXPECT_NEAR (saturated (s, c.in), c.out, 1.0e-6f) << c.amount << " " << c.in;
    }
    EXPECT_EQ (QLSaturator::shapeFor (100.0f), QLSaturator::shapeFor (99.9f));
    EXPECT_NEAR (QLSaturator::shapeFor (100.0f), 1998.0f, 0.05f);   // 0.999 in float
}

TEST (QLSaturator, ANewAmountAppliesFromTheNextBlock)
{
    QLSaturator s;
    s.prepareToPlay (44100.0, 32);
    saturated (s, 0.0f);
    EXPECT_NEAR (saturated (s, 0.5f), 0.5f, 1.0e-7f);
    s.setParameter (QLSaturator::amountIndex, 50.0f);
    EXPECT_NEAR (saturated (s, 0.5f), 0.75f, 1.0e-6f);

    // A NaN sample leaves silence, not a NaN or a full-scale click.
    juce::AudioBuffer<float> block (2, 32);
    fxtest::fillConstant (block, std::nanf (""));
    fxtest::run (s, block);
    EXPECT_EQ (block.getSample (0, 5), 0.0f);
}

TEST (QLSaturator, KeepsTheUnitContract)
{
    QLSaturator s;
    EXPECT_EQ (s.getNumParameters(), 2);
    EXPECT_EQ (s.getParameter (QLSaturator::onIndex), 1.0f);
    EXPECT_EQ (fxcontract::allocationsWhileProcessing (s), 0);
    EXPECT_EQ (fxcontract::firstParameterLeavingNaN<QLSaturator>(), -1);
}
