/*
 * Checks the static helpers that turn a position on an envelope curve into a smoothed amplitude or
 * pan. Both jump at position 0 and may glide further on, so those tests set a start value first
 * and then move along the curve.
 */
#include "VoiceTestSupport.h"

#include "sampler/engine/voice/QLVSEProcessing.h"

using namespace qlvoicetest;

TEST (QLVSEProcessing, AnAmplitudeStepGlidesOver3msAndJumpsAtTheStart)
{
    const auto curve = curveOf ({ { 50, 0.2f }, { 50, 0.8f } });
    juce::SmoothedValue<float> value (1.0f);

    QLVSEProcessing::applyAmpEnvelope (value, 0.0f, curve, 48000.0, false);
    EXPECT_FLOAT_EQ (value.getCurrentValue(), 0.2f);
    EXPECT_FALSE (value.isSmoothing());

    QLVSEProcessing::applyAmpEnvelope (value, 0.75f, curve, 48000.0, false);
    // 3 ms at 48 kHz are 144 steps: 143 stay below 0.8 and the next one lands on it.
    for (int i = 0; i < 143; ++i)
        EXPECT_LT (value.getNextValue(), 0.8f) << i;
    EXPECT_FLOAT_EQ (value.getNextValue(), 0.8f);
    EXPECT_FALSE (value.isSmoothing());
}

TEST (QLVSEProcessing, ThePanGlidesOneStepAt192kHzAndJumpsBelow)
{
    const auto curve = curveOf ({ { 50, 0.0f }, { 50, 1.0f } });
    struct Case { double rate; bool glides; };
    for (const auto& c : { Case { 192000.0, true }, Case { 96000.0, false }, Case { 48000.0, false } })
    {
        juce::SmoothedValue<float> pan (0.5f);
        QLVSEProcessing::applyPanEnvelope (pan, 0.0f, curve, c.rate, false);
        EXPECT_FLOAT_EQ (pan.getCurrentValue(), 0.0f);
        QLVSEProcessing::applyPanEnvelope (pan, 0.9f, curve, c.rate, false);
        // At 192 kHz the value counts as smoothing, yet the first getNextValue is already the
        // target, because the glide is one step long.
        EXPECT_EQ (pan.isSmoothing(), c.glides) << c.rate;
        EXPECT_FLOAT_EQ (pan.getNextValue(), 1.0f);
    }
}

TEST (QLVSEProcessing, LoopedEvaluationWrapsAndPlainEvaluationGivesOneOutside)
{
    const auto curve = curveOf ({ { 25, 0.1f }, { 25, 0.3f }, { 25, 0.6f }, { 25, 0.9f } });
    float out = 0.0f;
    const float at = QLVSEProcessing::evaluateEnvelope (out, 0.3f, curve, false);
    EXPECT_EQ (out, at);
    EXPECT_FLOAT_EQ (QLVSEProcessing::evaluateEnvelope (out, 1.3f, curve, true), at);
    // 1.0 is not a value of this curve, so the result cannot be confused with holding the last
    // step, 0.9.
    EXPECT_FLOAT_EQ (QLVSEProcessing::evaluateEnvelope (out, 1.3f, curve, false), 1.0f);
    // 1.25 and 0.25 are exact as floats, so the wrapped position matches even on the border
    // between two steps.
    EXPECT_FLOAT_EQ (QLVSEProcessing::evaluateEnvelope (out, 1.25f, curve, true),
                     QLVSEProcessing::evaluateEnvelope (out, 0.25f, curve, false));

    qltest::LogCapture log;
    QLVSEProcessing::evaluateEnvelope (out, 0.5f, nullptr, false);
    EXPECT_EQ (qlsamplertest::countAssertions (log), 1);
}
