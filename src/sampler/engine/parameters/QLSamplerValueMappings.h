#pragma once

#include "QLJuce.h"

#include <cstdint>
#include <string>

/**
    One row of the sampler parameter table: what a parameter id means. Values travel through the
    sampler normalised to 0..1; the row says how that maps onto the parameter's real range, where
    its default sits, how many values its knob offers and how its value reads as text.

    The table (330 rows, built once during static initialisation and never changed afterwards) is
    read without a lock from every thread, the audio thread included.
*/
struct SamplerParameterInfo
{
    std::string id;
    float minimum = 0.0f;
    float maximum = 0.0f;
    /** Distinct knob values, both ends included; 0 (or 1) means continuous. */
    int32_t numSteps = 0;
    float defaultValue = 0.0f;
    /** Read only by mapping type 8. */
    float skew = 0.0f;
    /** Bits 29-31: precision code of the value text; bits 0-3 equal to 5: a centred knob. */
    int32_t flags = 0;
    int32_t mappingType = 0;
    std::string unit;
    std::string displayName;
    bool showValueOnKnob = false;
};

namespace QLSamplerMapping
{
    enum Type
    {
        linear = 0,
        squared = 1,
        exponential = 3,
        steppedExponential = 4,
        decibels = 5,
        exponentialZeroFloor = 6,
        skewed = 8,
        integer = 9,
        linearDecibelText = 10
    };

    /** The marker type 4 gives for its infinite top step. */
    constexpr double infiniteValue = 4294967296.0;
    /** Below this a type 6 value reads as 0 (-inf dB). */
    constexpr float zeroFloor = 0.0009765625f;

    constexpr int32_t centredFlag = 5;
    constexpr int32_t centredMask = 0xf;
}

/** The row of the id, or an empty row (empty id, every number 0) when the id is not in the table.
    Allocates nothing. */
const SamplerParameterInfo& findSamplerParameterInfo (const juce::String& id);

/** The normalised value x as the parameter's real value. x is clamped into 0..1 first, except for
    an id that is not in the table, which returns x unchanged. */
float samplerParameterFromNormalised (const juce::String& id, float x);

/** The real value v as the normalised value (not clamped unless the mapping type clamps). An
    empty or unknown id logs an assertion and returns v. */
float samplerParameterToNormalised (const juce::String& id, float v);

/** The same two conversions by an already found row (the voices and effect units look their rows
    up once). A row with an empty id converts as an unknown id does. */
float samplerParameterFromNormalised (const SamplerParameterInfo& row, float x);
float samplerParameterToNormalised (const SamplerParameterInfo& row, float v);

/** What a knob shows for the real value v of the row. */
juce::String samplerParameterValueText (const SamplerParameterInfo& row, float v);

/** The knob's step on its 0..1 travel: 1 / (numSteps - 1), or 0 (continuous) for a row of fewer
    than two steps, which would otherwise divide by zero. */
double samplerParameterKnobInterval (const SamplerParameterInfo& row) noexcept;

/** True when the row's knob draws its value arc from the top centre. */
inline bool isSamplerParameterCentred (const SamplerParameterInfo& row) noexcept
{
    return (row.flags & QLSamplerMapping::centredMask) == QLSamplerMapping::centredFlag;
}

/** Builds the id lookup over the table (during static initialisation, before any other code
    runs; every row's default is checked against its range). True once it is built. */
bool buildSamplerParameterMap();

/** Removes the 39 sound-specific layer parameters (start, loop, pitch, gain, note range, output
    ...) from a "params" tree, keeping the effect parameters and the layer's switches for effects,
    envelopes, LFOs, time stretch, surround pan, randomisation, side chain and rack controls. */
void removeLayerSoundProperties (juce::ValueTree& params);

/** Every row in table order (330 of them). */
const SamplerParameterInfo* getSamplerParameterTable() noexcept;
int getNumSamplerParameters() noexcept;
