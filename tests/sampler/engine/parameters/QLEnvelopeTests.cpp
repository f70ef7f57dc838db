/*
 * Checks how a QLEnvelope made from a list of numbers reads back at positions from 0 to 1,
 * directly or wrapped modulo one. The expected figures fit a Catmull-Rom curve with as many
 * segments as values, where the end values stand in for missing neighbours. Direct reading may
 * overshoot the stored values and gives 1 outside the range, while wrapped reading holds the
 * overshoot down to 1.
 */
#include "../../SamplerTestSupport.h"

#include "sampler/engine/parameters/QLEnvelope.h"

namespace
{
QLEnvelope envelopeOf (std::initializer_list<double> values)
{
    juce::Array<juce::var> list;
    for (double v : values)
        list.add (v);
    return QLEnvelope (juce::var (list));
}
}

TEST (QLEnvelope, TwoValuesInterpolateAndBulgeBeyondTheLastValue)
{
    const auto e = envelopeOf ({ 0.0, 1.0 });
    EXPECT_FLOAT_EQ (e.getValueAt (0.0f), 0.0f);
    EXPECT_FLOAT_EQ (e.getValueAt (0.25f), 0.5f);
    EXPECT_FLOAT_EQ (e.getValueAt (0.5f), 1.0f);
    // Two values give two segments, so 2/3 is position 4/3: segment 1, a third of the way in. With
    // the neighbours 0, 1, 1, 1 the cubic adds (t - 2t^2 + t^3) / 2 = 2/27 for t = 1/3.
    EXPECT_NEAR (e.getValueAt (2.0f / 3.0f), 1.0f + 2.0f / 27.0f, 1.0e-5f);
    EXPECT_FLOAT_EQ (e.getValueAt (1.0f), 1.0f);
    EXPECT_FLOAT_EQ (e.getWrappedValueAt (2.0f / 3.0f), 1.0f);
}

TEST (QLEnvelope, PositionsOutsideTheCurveReadOne)
{
    const auto e = envelopeOf ({ 0.2, 0.4, 0.3 });
    EXPECT_EQ (e.getValueAt (-0.01f), 1.0f);
    EXPECT_EQ (e.getValueAt (1.01f), 1.0f);
    EXPECT_FLOAT_EQ (e.getValueAt (1.0f), 0.3f);
    // Position 1.25 over three segments: t = 0.25 in segment 1 adds (0.25 - 0.125 + 0.015625) / 2
    // = 0.0703125.
    EXPECT_NEAR (envelopeOf ({ 0.0, 1.0, 1.0 }).getValueAt (5.0f / 12.0f), 1.0703125f, 1.0e-6f);
    EXPECT_FLOAT_EQ (envelopeOf ({ 0.0, 1.0, 1.0 }).getWrappedValueAt (5.0f / 12.0f), 1.0f);
}

TEST (QLEnvelope, WrappedReadingTakesThePositionModuloOne)
{
    const auto e = envelopeOf ({ 0.1, 0.7, 0.4, 0.2 });
    EXPECT_FLOAT_EQ (e.getWrappedValueAt (1.25f), e.getWrappedValueAt (0.25f));
    EXPECT_FLOAT_EQ (e.getWrappedValueAt (-0.75f), e.getWrappedValueAt (0.25f));
    EXPECT_FLOAT_EQ (e.getWrappedValueAt (1.0f), e.getValueAt (0.0f));
}

TEST (QLEnvelope, FlatAndEmptyCurves)
{
    const QLEnvelope flat (0.5, 0.5);
    for (float x : { 0.0f, 0.3f, 0.77f, 1.0f })
        EXPECT_FLOAT_EQ (flat.getValueAt (x), 0.5f) << x;
    EXPECT_EQ (flat.getValueAt (-0.5f), 1.0f);
    EXPECT_EQ (flat.getValueAt (1.5f), 1.0f);

    QLEnvelope empty;
    EXPECT_EQ (empty.getValueAt (0.5f), 0.0f);
    empty.addValue (0.25f);
    EXPECT_FLOAT_EQ (empty.getValueAt (0.9f), 0.25f);
}

TEST (QLEnvelope, NanPositionsAndNonArrayListsAssertWithoutCrashing)
{
    // Has to exist before the curve made from text, since that constructor is among the calls
    // expected to assert.
    qltest::LogCapture log;
    const QLEnvelope fromText (juce::var ("not a list"));
    EXPECT_EQ (fromText.getValueAt (0.5f), 0.0f);
    const auto e = envelopeOf ({ 0.0, 1.0 });
    EXPECT_TRUE (std::isfinite (e.getValueAt (std::nanf (""))));
    EXPECT_TRUE (std::isfinite (e.getWrappedValueAt (std::nanf (""))));
    EXPECT_TRUE (std::isfinite (e.getWrappedValueAt (1.0e30f)));
    EXPECT_GE (qlsamplertest::countAssertions (log), 3);
}

TEST (QLEnvelope, StoredValuesThatAreNotNumbersReadWithoutTheFrameworksNumberReader)
{
    // Found by fuzzing stored curves: a text value with a long exponent ("0e2222222222") overflowed
    // the framework's number reader.
    struct Case { const char* name; juce::var value; float expected; };
    // Spaces around a number are ignored, and an exponent too large for a double falls back to 0
    // rather than infinity, so one bad entry cannot spread a non-finite value along the curve.
    const Case cases[] = {
        { "number",                 0.25,                                  0.25f },
        { "whole number",           1,                                     1.0f },
        { "numeric text",           " 0.75 ",                              0.75f },
        { "long exponent",          "0e222222222222 1]1 1 [",              0.0f },
        { "exponent out of range",  "1e99999",                             0.0f },
        { "other text",             "loud",                                0.0f },
        { "list",                   juce::Array<juce::var> { 0.5, 0.5 },   0.0f },
    };
    for (const auto& c : cases)
    {
        const QLEnvelope curve (juce::var (juce::Array<juce::var> { c.value }));
        EXPECT_FLOAT_EQ (curve.getValueAt (0.0f), c.expected) << c.name;
        EXPECT_TRUE (std::isfinite (curve.getWrappedValueAt (0.6f))) << c.name;
    }
}
