/*
 * Pins down the table of sampler parameters and the arithmetic built on it: conversion between a
 * normalised knob position and a real value, the text shown for a value, and the fader's gain
 * curve. A row's mappingType picks the conversion rule, and its range, skew and step count feed
 * the rules that need them. Conversions take either an id, which is looked up in the table, or a
 * row, which lets a test try codes and ranges the table lacks. Failed lookups and missing rules
 * are observed by counting logged assertions.
 */
#include "../../SamplerTestSupport.h"

#include "sampler/engine/parameters/QLSamplerGainCurve.h"
#include "sampler/engine/parameters/QLSamplerValueMappings.h"

#include <cmath>
#include <map>
#include <set>

using qlsamplertest::countAssertions;

namespace
{
// Places a value on the row's step grid, where whole numbers are the steps and the last one is
// numSteps - 1. The row needs a maximum above its minimum, or this divides by zero, and at least
// two steps for the answer to mean anything.
double gridPosition (const SamplerParameterInfo& row, float value)
{
    return (double) (value - row.minimum) / (row.maximum - row.minimum) * (row.numSteps - 1);
}
}

TEST (SamplerParameterTable, HoldsUniqueIdsWithTheStatedCountPerMappingType)
{
    ASSERT_EQ (getNumSamplerParameters(), 330);
    std::set<std::string> ids;
    std::map<int, int> perType;
    for (int i = 0; i < getNumSamplerParameters(); ++i)
    {
        const auto& row = getSamplerParameterTable()[i];
        ids.insert (row.id);
        ++perType[row.mappingType];
        EXPECT_EQ (findSamplerParameterInfo (row.id).id, row.id);
    }
    EXPECT_EQ (ids.size(), 330u);
    const std::map<int, int> expected { { 0, 283 }, { 1, 13 }, { 3, 13 }, { 6, 16 }, { 8, 3 }, { 9, 1 }, { 10, 1 } };
    EXPECT_EQ (perType, expected);
}

TEST (SamplerParameterTable, EveryRowKeepsItsRangeDefaultAndStepInvariants)
{
    for (int i = 0; i < getNumSamplerParameters(); ++i)
    {
        const auto& row = getSamplerParameterTable()[i];
        SCOPED_TRACE (row.id);
        EXPECT_LE (row.minimum, row.defaultValue);
        EXPECT_LE (row.defaultValue, row.maximum);
        EXPECT_GT (row.maximum, row.minimum);
        EXPECT_FALSE (row.displayName.empty());
        if (row.numSteps > 1)
        {
            // A stepped knob could not return to a default that lies between two steps, so the
            // default has to land on a whole grid position; the margin absorbs float rounding.
            const double k = gridPosition (row, row.defaultValue);
            EXPECT_NEAR (k, std::round (k), 1.0e-4);
        }
        if (row.mappingType == 3 || row.mappingType == 8)
        {
            EXPECT_GT (row.minimum, 0.0f);
        }
        if (row.mappingType == 8)
        {
            // A skewed conversion raises to the power of skew one way and 1 / skew the other, so
            // zero would have no inverse.
            EXPECT_GT (row.skew, 0.0f);
        }
        // Allowed are the top three bits and the lowest four; the cutoff's 0x20000000 and the
        // master fader's 0x40000005 both fit the mask.
        EXPECT_EQ (row.flags & ~(int32_t) 0xe000000f, 0);
    }
}

TEST (SamplerParameterTable, RowsCarryTheirFlagsStepsNamesAndKnobSettings)
{
    EXPECT_EQ (findSamplerParameterInfo ("masterfade_vol").flags, 0x40000005);
    EXPECT_EQ (findSamplerParameterInfo ("stcomp_detection").numSteps, 1);
    EXPECT_EQ (findSamplerParameterInfo ("stcomp_link").numSteps, 1);
    EXPECT_EQ (findSamplerParameterInfo ("filterone_cutoff").flags, 0x20000000);
    EXPECT_TRUE (isSamplerParameterCentred (findSamplerParameterInfo ("layer_gain")));
    EXPECT_FALSE (isSamplerParameterCentred (findSamplerParameterInfo ("layer_voices")));
    EXPECT_EQ (findSamplerParameterInfo ("amplitude_rate").displayName, "Chopper  Freq");
    EXPECT_EQ (findSamplerParameterInfo ("pluginc_macro3").displayName, "PluginC Macro3");

    int onKnob = 0;
    for (int i = 0; i < getNumSamplerParameters(); ++i)
        onKnob += getSamplerParameterTable()[i].showValueOnKnob ? 1 : 0;
    EXPECT_EQ (onKnob, 8);
    EXPECT_TRUE (findSamplerParameterInfo ("layer_octaveratio").showValueOnKnob);

    // The names left open follow their families.
    const std::map<std::string, std::string> chosen {
        { "trans_relboost", "Transient Release Boost" }, { "stpanner_pan", "StereoPanner Pan" },
        { "stpanner_panlaw", "StereoPanner PanLaw" },    { "masterfade_pan", "Master Fader Pan" },
        { "tsepan_on", "Timed Pan Envelope Switch" },    { "pluging_smoothing", "PluginG Smoothing" } };
    for (const auto& [id, name] : chosen)
        EXPECT_EQ (findSamplerParameterInfo (id).displayName, name) << id;
}

TEST (SamplerParameterTable, UnknownIdFindsTheEmptyRow)
{
    // A failed lookup still yields a row to read from, so callers recognise it by its empty id
    // rather than by a null result.
    const auto& row = findSamplerParameterInfo ("nope");
    EXPECT_TRUE (row.id.empty());
    EXPECT_EQ (row.maximum, 0.0f);
    EXPECT_EQ (row.mappingType, 0);
    EXPECT_TRUE (findSamplerParameterInfo (juce::String()).id.empty());
}

TEST (SamplerParameterTable, KnobIntervalIsContinuousForRowsOfFewerThanTwoSteps)
{
    // The interval is 1 / (numSteps - 1) in normalised units, so 63 intervals mean 64 steps, and 0
    // stands for continuous movement.
    EXPECT_DOUBLE_EQ (samplerParameterKnobInterval (findSamplerParameterInfo ("layer_voices")), 1.0 / 63.0);
    EXPECT_DOUBLE_EQ (samplerParameterKnobInterval (findSamplerParameterInfo ("stereo_stphase")), 1.0 / 90.0);
    EXPECT_EQ (samplerParameterKnobInterval (findSamplerParameterInfo ("stcomp_detection")), 0.0);
    EXPECT_EQ (samplerParameterKnobInterval (findSamplerParameterInfo ("reverb_size")), 0.0);
    // Every grid point of a linear stepped row is a whole real step.
    const float fourth = samplerParameterFromNormalised ("stereo_stphase", (float) (1.0 / 90.0));
    EXPECT_NEAR (fourth, 4.0f, 1.0e-4f);
}

TEST (SamplerParameterConversions, EachMappingTypeConvertsBothWays)
{
    struct Case { const char* id; float x; float v; };
    // The figures fit these rules: layer_gain 2^(12x - 6), limiter_in x^5, amplitude_rate 0.03 *
    // 4000^x, layer_retrigger the rounded 2x, peq_hpfreq 10 + 21990 * x^2, and reverb_size x
    // itself. layer_voices gives 31.5 at the middle, so the conversion does not snap to the row's
    // steps.
    const Case cases[] = {
        { "layer_gain", 0.0f, 0.015625f }, { "layer_gain", 0.5f, 1.0f }, { "layer_gain", 1.0f, 64.0f },
        { "limiter_in", 0.5f, 0.03125f },
        { "amplitude_rate", 0.0f, 0.03f }, { "amplitude_rate", 1.0f, 120.0f },
        { "filterone_cutoff", 0.0f, 20.0f }, { "filterone_cutoff", 1.0f, 20000.0f },
        { "layer_retrigger", 0.5f, 1.0f }, { "layer_retrigger", 1.0f, 2.0f },
        { "peq_hpfreq", 0.5f, 10.0f + 21990.0f * 0.25f },
        { "reverb_size", 0.3f, 0.3f }, { "layer_voices", 0.5f, 31.5f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        EXPECT_NEAR (samplerParameterFromNormalised (c.id, c.x), c.v, std::abs (c.v) * 1.0e-5f + 1.0e-6f);
        EXPECT_NEAR (samplerParameterToNormalised (c.id, c.v), c.x, 1.0e-5f);
    }

    EXPECT_NEAR (samplerParameterToNormalised ("amplitude_rate", 3.0f), std::log (100.0) / std::log (4000.0), 1.0e-6);
    for (float v : { 20.0f, 440.0f, 1000.0f, 20000.0f })
        EXPECT_NEAR (samplerParameterToNormalised ("filterone_cutoff", v), std::pow ((v - 20.0) / 19980.0, 0.3), 1.0e-6) << v;

    // 0.000009^5 is tiny but a float can still hold it, so an exact 0 shows that positions this
    // close to the bottom are cut to zero.
    EXPECT_EQ (samplerParameterFromNormalised ("limiter_in", 0.000009f), 0.0f);
    EXPECT_EQ (samplerParameterToNormalised ("limiter_in", 0.0f), 0.0f);
    // Halves round to the even neighbour.
    EXPECT_EQ (samplerParameterFromNormalised ("layer_retrigger", 0.25f), 0.0f);
    // 0.25 doubles to 0.5 and goes down to 0, while 0.75 doubles to 1.5 and goes up to 2. Rounding
    // halves away from zero would give 1 for the first.
    EXPECT_EQ (samplerParameterFromNormalised ("layer_retrigger", 0.75f), 2.0f);
}

TEST (SamplerParameterConversions, FromNormalisedClampsAndToNormalisedDoesNot)
{
    EXPECT_EQ (samplerParameterFromNormalised ("reverb_size", 1.7f), 1.0f);
    EXPECT_EQ (samplerParameterFromNormalised ("reverb_size", -3.0f), 0.0f);
    // Nothing limits the result here, so a caller that needs a position from 0 to 1 has to clamp
    // it.
    EXPECT_EQ (samplerParameterToNormalised ("reverb_size", 2.0f), 2.0f);
}

TEST (SamplerParameterConversions, UnknownOrEmptyIdsReturnTheirInputAndToNormalisedAsserts)
{
    qltest::LogCapture log;
    // Without a row the clamp is skipped too, so 1.7 comes back unchanged where a known id would
    // treat it as 1.0.
    EXPECT_EQ (samplerParameterFromNormalised ("nope", 1.7f), 1.7f);
    EXPECT_EQ (countAssertions (log), 0);
    EXPECT_EQ (samplerParameterToNormalised ("nope", 1.7f), 1.7f);
    EXPECT_EQ (countAssertions (log), 1);
    EXPECT_EQ (samplerParameterToNormalised (juce::String(), 1.7f), 1.7f);
    EXPECT_GE (countAssertions (log), 2);
}

TEST (SamplerParameterConversions, CodesWithoutARuleAssertAndReturnTheirInput)
{
    for (int code : { 2, 7, 11 })
    {
        SamplerParameterInfo row = findSamplerParameterInfo ("reverb_size");
        row.mappingType = code;
        qltest::LogCapture log;
        // The position is clamped whether or not a rule exists, so 1.7 gives 1.0, while the way
        // back hands 5.0 through untouched. Together the three calls have to log three assertions.
        EXPECT_EQ (samplerParameterFromNormalised (row, 1.7f), 1.0f) << code;
        EXPECT_EQ (samplerParameterFromNormalised (row, 0.25f), 0.25f) << code;
        EXPECT_EQ (samplerParameterToNormalised (row, 5.0f), 5.0f) << code;
        EXPECT_EQ (countAssertions (log), 3) << code;
    }
}

TEST (SamplerParameterConversions, SteppedExponentialAndDecibelTypesFollowTheirRules)
{
    SamplerParameterInfo row;
    row.id = "test_stepped";
    row.minimum = 1.0f;
    row.maximum = 100.0f;
    row.numSteps = 4;
    row.mappingType = 4;
    // These figures fit a scale whose top quarter, one of four steps, stands for 2^32, with the
    // exponential range filling the three quarters below. So 0.375 is half of 0.75 and reads 1 *
    // 100^0.5 = 10, and 10 goes back to 0.375.
    EXPECT_EQ (samplerParameterFromNormalised (row, 0.9f), 4294967296.0f);
    EXPECT_NEAR (samplerParameterFromNormalised (row, 0.375f), std::pow (100.0, 0.5), 1.0e-3);
    EXPECT_EQ (samplerParameterToNormalised (row, 4294967296.0f), 1.0f);
    EXPECT_NEAR (samplerParameterToNormalised (row, 10.0f), 0.375f, 1.0e-6f);

    row.mappingType = 5;
    // Here the value is 20 * log10(x), so 0.1 reads -20, and -60 goes back to 10^(-60 / 20) =
    // 0.001. The row's range of 1 to 100 plays no part.
    EXPECT_NEAR (samplerParameterFromNormalised (row, 0.1f), -20.0f, 1.0e-4f);
    EXPECT_NEAR (samplerParameterToNormalised (row, 0.0f), 1.0f, 1.0e-3f);
    EXPECT_NEAR (samplerParameterToNormalised (row, -60.0f), 0.001f, 1.0e-6f);
}

TEST (SamplerParameterValueText, EachTypeFormatsItsValue)
{
    struct Case { const char* id; float v; const char* text; };
    // Spacing and case are exact: a row without a unit keeps the trailing space, and zero reads
    // -inf on the limiter but -INF on the master fader. The threshold's -18.1 is 20 *
    // log10(0.125).
    const Case cases[] = {
        { "filterone_cutoff", 1000.0f, "1000 Hz" },
        { "filterone_resonance", 0.5f, "0.5 %" },
        { "layer_voices", 47.0f, "47 " },
        { "stcomp_threshold", 0.125f, "-18.1 dB" },
        { "limiter_in", 0.0f, "-inf dB" },
        { "reverb_size", 0.12345f, "0.123 " },
        { "masterfade_vol", 0.0f, "-INF dB" },
        { "masterfade_vol", 1.0f, "+6.00 dB" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (samplerParameterValueText (findSamplerParameterInfo (c.id), c.v), juce::String (c.text)) << c.id;
}

TEST (SamplerParameterValueText, FaderDefaultShowsPlusZeroDecibels)
{
    const auto& row = findSamplerParameterInfo ("masterfade_vol");
    // In float the curve gives a level a few millionths below 0 dB here.
    ASSERT_LT (20.0 * std::log10 ((double) samplerGainCurve (row.defaultValue)), 0.0);
    // The assertion above makes sure the level really is negative, so that a plain format would
    // print -0.00 here.
    EXPECT_EQ (samplerParameterValueText (row, row.defaultValue), "+0.00 dB");
    EXPECT_EQ (samplerParameterValueText (row, 0.5f), "-7.86 dB");
}

TEST (SamplerParameterConversions, TheEdgeCasesOfEachMappingType)
{
    struct Case { const char* id; bool toNormalised; float in, out, tolerance; };
    // A tolerance of 0 demands the exact float. Among those rows, 0.000005 gives layer_gain's 1/64
    // itself although 2^(12x - 6) would already lie above it, and limiter_in sends 0.0005 to 0
    // where a fifth root would give about 0.22.
    const Case cases[] = {
        { "filterone_cutoff", false, 0.5f, 2002.27f, 0.01f },
        { "filterone_cutoff", true, 1000.0f, 0.40475f, 1.0e-5f },
        { "amplitude_rate", false, 0.5f, 1.89737f, 1.0e-5f },
        { "amplitude_rate", true, 3.0f, 0.55524f, 1.0e-5f },
        { "layer_gain", false, 0.5f, 1.0f, 1.0e-6f },
        { "layer_gain", true, 1.0f, 0.5f, 1.0e-6f },
        { "layer_gain", false, 0.0f, 1.0f / 64.0f, 0.0f },
        { "layer_gain", false, 0.000005f, 1.0f / 64.0f, 0.0f },
        { "limiter_in", false, 0.0f, 0.0f, 0.0f },
        { "limiter_in", false, 0.5f, 0.03125f, 1.0e-7f },
        { "limiter_in", true, 0.0005f, 0.0f, 0.0f },
        { "layer_retrigger", false, 0.3f, 1.0f, 0.0f },
        { "layer_retrigger", true, 1.4f, 0.5f, 0.0f },
        { "peq_hpfreq", false, 0.5f, 5507.5f, 0.01f },
        { "reverb_size", false, 1.7f, 1.0f, 0.0f },
        { "reverb_size", false, -0.2f, 0.0f, 0.0f },
    };

    qltest::LogCapture log;
    for (const auto& c : cases)
    {
        const float got = c.toNormalised ? samplerParameterToNormalised (c.id, c.in) : samplerParameterFromNormalised (c.id, c.in);
        EXPECT_NEAR (got, c.out, c.tolerance) << c.id << (c.toNormalised ? " to " : " from ") << c.in;
    }
    EXPECT_EQ (countAssertions (log), 0);

    // A skewed id out of range clamps without an assertion.
    EXPECT_EQ (samplerParameterFromNormalised ("filterone_cutoff", 1.7f), 20000.0f);
    EXPECT_EQ (countAssertions (log), 0);
}

TEST (SamplerParameterConversions, NoConversionAllocatesForKnownOrUnknownIds)
{
    // Ids longer than a short-string buffer, as the control queue's drain hands them over.
    const juce::String known ("filterone_resonance"), longKnown ("layer_pitchbenddown"), unknown ("not_a_sampler_parameter_id");
    float sink = 0.0f;
    long allocations = 0;
    {
        // Counts from here to the end of the block, so the strings are built before it and the
        // checks are made after it, where allocating does not matter.
        qlsamplertest::AllocationScope scope;
        for (int i = 0; i < 2048; ++i)
        {
            sink += samplerParameterFromNormalised (known, (float) (i % 100) / 100.0f);
            sink += samplerParameterToNormalised (longKnown, 1.0f);
            sink += samplerParameterFromNormalised (unknown, 0.5f);
            sink += findSamplerParameterInfo (unknown).maximum;
        }
        allocations = scope.count();
    }
    EXPECT_EQ (allocations, 0);
    EXPECT_GT (sink, 0.0f);
}

TEST (SamplerParameterTable, RemoveLayerSoundPropertiesTakesTheSoundIdsAndKeepsTheEffects)
{
    juce::ValueTree params ("params");
    for (int i = 0; i < getNumSamplerParameters(); ++i)
        params.setProperty (juce::Identifier (getSamplerParameterTable()[i].id.c_str()), 0.5, nullptr);

    removeLayerSoundProperties (params);
    // The exact count catches ids that the two lists below do not name: of 330 rows, 291 must
    // survive.
    EXPECT_EQ (params.getNumProperties(), getNumSamplerParameters() - 39);
    for (const char* gone : { "layer_pausedelay", "layer_gain", "layer_currentnote", "layer_hassound", "layer_zoomsel" })
        EXPECT_FALSE (params.hasProperty (gone)) << gone;
    for (const char* kept : { "layer_on", "layer_spanon", "layer_rndgain", "layer_scsnd1", "layer_rackctl_1", "reverb_size",
                              "ampenv_on", "lfoone_on", "layer_tstretch" })
        EXPECT_TRUE (params.hasProperty (kept)) << kept;
    for (int i = 0; i < getNumSamplerParameters(); ++i)
        if (! juce::String (getSamplerParameterTable()[i].id).startsWith ("layer_"))
            EXPECT_TRUE (params.hasProperty (juce::Identifier (getSamplerParameterTable()[i].id.c_str())));
    EXPECT_TRUE (buildSamplerParameterMap());
}

TEST (SamplerGainCurve, UnityAtTheFadersDefaultAndTheInverseUndoesIt)
{
    // The curve fits 10^(0.3 + ln x): ln 0.740818 is -0.3, which cancels to a gain of 1, and x = 1
    // leaves 10^0.3 = 1.99526. At zero and below the logarithm has no value, so those positions
    // return 0.
    EXPECT_NEAR (samplerGainCurve (0.740818f), 1.0f, 1.0e-6f);
    EXPECT_NEAR (samplerGainCurve (1.0f), 1.99526f, 1.0e-5f);
    EXPECT_EQ (samplerGainCurve (0.0f), 0.0f);
    EXPECT_EQ (samplerGainCurve (-0.5f), 0.0f);
    EXPECT_NEAR (samplerGainCurveInverse (1.0f), 0.740818f, 1.0e-6f);
    EXPECT_EQ (samplerGainCurveInverse (0.0f), 0.0f);
    for (float x : { 0.01f, 0.2f, 0.5f, 0.740818f, 1.0f, 1.5f })
        EXPECT_NEAR (samplerGainCurveInverse (samplerGainCurve (x)), x, x * 1.0e-5f) << x;
}
