// The stereo image tools: monoizer, stereo field, stereo panner and ping-pong.

#include "../../SamplerTestSupport.h"
#include "../dsp/FxTestSignals.h"

#include "sampler/fx/spatial/QLMonoizer.h"
#include "sampler/fx/spatial/QLPingPong.h"
#include "sampler/fx/spatial/QLStereoField.h"
#include "sampler/fx/spatial/QLStereoPanner.h"

#include <cmath>
#include <functional>
#include <initializer_list>
#include <utility>

namespace
{
/** Left and right noise of their own, through the unit switched on with the settings; the
    expectation is checked on every sample past the crossfading first block. */
void checkStereoTool (QLSamplerProcessor& unit, std::initializer_list<std::pair<int, float>> settings,
                      const std::function<void (float l, float r, float outL, float outR)>& expect, int blocks = 4)
{
    for (const auto& [index, value] : settings)
        unit.setParameter (index, value);
    unit.prepareToPlay (48000.0, 256);
    unit.setParameter (0, 1.0f);
    juce::AudioBuffer<float> block (2, 256);
    juce::Random random (31);
    for (int n = 0; n < blocks; ++n)
    {
        fxtest::fillNoise (block, random, 0.8f);
        const juce::AudioBuffer<float> input (block);
        fxtest::run (unit, block);
        if (n > 0)
            for (int i = 0; i < 256; ++i)
                expect (input.getSample (0, i), input.getSample (1, i), block.getSample (0, i), block.getSample (1, i));
    }
}
}

TEST (QLMonoizer, AtItsDefaultsLowersBothChannelsBy3dBAndWidthZeroGivesTheMid)
{
    QLMonoizer defaults;
    checkStereoTool (defaults, {}, [] (float l, float r, float outL, float outR)
    {
        ASSERT_NEAR (outL, l * 0.70794578f, 1.0e-6f);
        ASSERT_NEAR (outR, r * 0.70794578f, 1.0e-6f);
    });

    QLMonoizer mono;
    checkStereoTool (mono, { { QLMonoizer::widthIndex, 0.0f } }, [] (float l, float r, float outL, float outR)
    {
        ASSERT_NEAR (outL, (l + r) * 0.5f * 0.70794578f, 1.0e-6f);
        ASSERT_EQ (outL, outR);
    });

    // Hard left: the right channel is silent, the left at full level.
    QLMonoizer left;
    checkStereoTool (left, { { QLMonoizer::panIndex, 0.0f } }, [] (float l, float, float outL, float outR)
    {
        ASSERT_NEAR (outL, l, 1.0e-6f);
        ASSERT_EQ (outR, 0.0f);
    });
}

TEST (QLStereoField, AtItsDefaultsReturnsTheInputAndWidth200Widens)
{
    QLStereoField defaults;
    checkStereoTool (defaults, {}, [] (float l, float r, float outL, float outR)
    {
        ASSERT_NEAR (outL, l, 1.0e-6f);
        ASSERT_NEAR (outR, r, 1.0e-6f);
    });

    QLStereoField wide;
    checkStereoTool (wide, { { QLStereoField::widthIndex, 200.0f } }, [] (float l, float r, float outL, float outR)
    {
        ASSERT_NEAR (outL, 1.5f * l - 0.5f * r, 1.0e-6f);
        ASSERT_NEAR (outR, 1.5f * r - 0.5f * l, 1.0e-6f);
    });

    QLStereoField narrow;
    checkStereoTool (narrow, { { QLStereoField::widthIndex, 0.0f } }, [] (float l, float r, float outL, float outR)
    {
        ASSERT_NEAR (outL, (l + r) * 0.5f, 1.0e-6f);
        ASSERT_NEAR (outR, (l + r) * 0.5f, 1.0e-6f);
    });

    // +100: both channels carry the right image, mid - side x w.
    QLStereoField right;
    checkStereoTool (right, { { QLStereoField::leftRightIndex, 100.0f } }, [] (float l, float r, float outL, float outR)
    {
        ASSERT_NEAR (outL, r, 1.0e-6f);
        ASSERT_NEAR (outR, r, 1.0e-6f);
    });

    // A quarter turn: the point (R, L) rotated by 90 degrees swaps the channels, one inverted.
    QLStereoField turned;
    checkStereoTool (turned, { { QLStereoField::rotateIndex, 90.0f } }, [] (float l, float r, float outL, float outR)
    {
        ASSERT_NEAR (outL, -r, 1.0e-5f);
        ASSERT_NEAR (outR, l, 1.0e-5f);
    });
}

TEST (QLStereoField, AnglesCoverTheFullCircleAndSilenceStaysSilent)
{
    const double pi = juce::MathConstants<double>::pi;
    const struct { double l, r, angle; } cases[] = {
        { 0.0, -0.5, pi }, { 0.0, 0.5, 0.0 }, { 0.5, 0.0, pi / 2.0 }, { -0.5, 0.0, 1.5 * pi },
        { 0.5, 0.5, pi / 4.0 }, { 0.5, -0.5, 0.75 * pi }, { -0.5, -0.5, 1.25 * pi }, { -0.5, 0.5, 1.75 * pi },
        { 0.0, 0.0, pi },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (QLStereoField::angleOf (c.l, c.r), c.angle, 1.0e-12) << c.l << ", " << c.r;

    QLStereoField unit;
    unit.setParameter (QLStereoField::rotateIndex, 33.0f);
    unit.prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> block (2, 64);
    block.clear();
    fxtest::run (unit, block);
    EXPECT_EQ (fxtest::peakOf (block), 0.0f);
}

TEST (QLStereoPanner, LawZeroAndCentreIsUnityAndHardRightSilencesTheLeft)
{
    QLStereoPanner unity;
    checkStereoTool (unity, { { QLStereoPanner::panLawIndex, 0.0f } }, [] (float l, float r, float outL, float outR)
    {
        ASSERT_EQ (outL, l);
        ASSERT_EQ (outR, r);
    });

    QLStereoPanner right;
    checkStereoTool (right, { { QLStereoPanner::panLawIndex, 0.0f }, { QLStereoPanner::panIndex, 100.0f } },
                     [] (float, float r, float outL, float outR)
    {
        ASSERT_EQ (outL, 0.0f);
        ASSERT_NEAR (outR, r, 1.0e-6f);
    });

    // A law of +6 dB: the centre keeps the volume, a hard side gains the law.
    QLStereoPanner law;
    checkStereoTool (law, { { QLStereoPanner::panLawIndex, 6.0f }, { QLStereoPanner::panIndex, -100.0f },
                            { QLStereoPanner::volumeIndex, -6.0f } }, [] (float l, float, float outL, float outR)
    {
        ASSERT_NEAR (outL, l, 1.0e-5f);
        ASSERT_EQ (outR, 0.0f);
    });
}

TEST (QLPingPong, AtDepth100EachPeakSilencesOneChannel)
{
    QLPingPong unit;
    unit.setParameter (QLPingPong::rateIndex, 1.0f);
    unit.setParameter (QLPingPong::depthIndex, 100.0f);
    unit.prepareToPlay (48000.0, 4800);
    unit.setParameter (QLPingPong::onIndex, 1.0f);
    juce::AudioBuffer<float> block (2, 4800);
    float leftLow = 1.0f, rightLow = 1.0f, leftHigh = 0.0f, rightHigh = 0.0f;
    for (int n = 0; n < 20; ++n)   // two seconds, two periods
    {
        fxtest::fillConstant (block, 1.0f);
        fxtest::run (unit, block);
        if (n == 0)
            continue;
        for (int i = 0; i < 4800; ++i)
        {
            const float l = block.getSample (0, i), r = block.getSample (1, i);
            leftLow = juce::jmin (leftLow, l);
            rightLow = juce::jmin (rightLow, r);
            leftHigh = juce::jmax (leftHigh, l);
            rightHigh = juce::jmax (rightHigh, r);
            ASSERT_TRUE (l == 1.0f || r == 1.0f) << "one channel always at full level";
        }
    }
    EXPECT_LT (leftLow, 1.0e-6f);
    EXPECT_LT (rightLow, 1.0e-6f);
    EXPECT_EQ (leftHigh, 1.0f);
    EXPECT_EQ (rightHigh, 1.0f);
}

TEST (QLPingPong, ThePhaseStaysWithinOneTurnAndTheSwingKeepsTime)
{
    // Twenty minutes at 20 Hz: the phase stays in 0 .. 2 pi and the gain still follows the sine
    // of the sample count, where an unbounded float phase would have drifted off it.
    QLPingPong unit;
    unit.setParameter (QLPingPong::rateIndex, 20.0f);
    unit.setParameter (QLPingPong::depthIndex, 100.0f);
    unit.prepareToPlay (48000.0, 4800);
    unit.setParameter (QLPingPong::onIndex, 1.0f);
    juce::AudioBuffer<float> block (2, 4800);
    const int blocks = 12000;
    for (int n = 0; n < blocks; ++n)
    {
        fxtest::fillConstant (block, 1.0f);
        fxtest::run (unit, block);
        ASSERT_GE (unit.getPhase(), 0.0f);
        ASSERT_LT (unit.getPhase(), juce::MathConstants<float>::twoPi);
    }
    // An unbounded float phase would be near 150000 rad by now, where a step of 0.0026 rad is
    // rounded to nothing or to a jump; wrapped, the swing still moves smoothly through its range.
    float lowest = 1.0f, largestStep = 0.0f;
    for (int i = 1; i < 4800; ++i)
    {
        lowest = juce::jmin (lowest, block.getSample (0, i));
        largestStep = juce::jmax (largestStep, std::abs (block.getSample (0, i) - block.getSample (0, i - 1)));
    }
    EXPECT_LT (lowest, 1.0e-4f);
    EXPECT_LT (largestStep, 0.004f);
}
