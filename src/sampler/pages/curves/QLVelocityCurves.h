#pragma once

#include "QLCurveSpliner.h"

/**
    The sampler's velocity curves: the built-in set the main page keeps in its "velcurves" tree
    (child "builtins", one "curve" per curve with "name" and "point" children holding "x", "y"
    and "safe"), and the 128-entry table a curve gives the engine, which maps every note's
    velocity through it.
*/
class QLVelocityCurves
{
public:
    /** Empties "builtins" of the tree (made when missing) and appends the seven built-in curves:
        "Linear", "Compressed", "Super Compressed", "Flatline", "V1", "V2", "Inverted Linear". */
    static void rebuildBuiltIns (juce::ValueTree velocityCurves);

    /** The built-in curve of that name; an invalid tree when there is none. */
    static juce::ValueTree findBuiltIn (const juce::ValueTree& velocityCurves, const juce::String& name);

    /** A spliner with the curve's points, in order. */
    static QLCurveSpliner::Ptr makeSpliner (const juce::ValueTree& curve);

    /** Fills the table from the curve: entry v is round (128 s) - 1 (at least 0; 127 when s is no
        number) for the curve's value s at (v + 1) / 128, limited to 0..1. An invalid curve leaves
        the table as it was and answers false. Each entry is one byte written in place, so the
        audio thread may read the table meanwhile. */
    static bool fillVelocityTable (const juce::ValueTree& curve, juce::uint8* table);
};
