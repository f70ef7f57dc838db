/*
 * Writes the built-in velocity curves into a value tree and turns a curve tree into a 128-byte
 * lookup table. The constant definitions become "curve" and "point" nodes; makeSpliner reads such
 * nodes back into a sorted spliner, and fillVelocityTable samples the spline through its points.
 * The trees are the only link between the two halves, so the property names written and read must
 * stay the same.
 */
#include "QLVelocityCurves.h"

#include <cmath>

namespace
{
struct BuiltInVelocityPoint { float x, y; bool safe; };
struct BuiltInVelocityCurve { const char* name; std::initializer_list<BuiltInVelocityPoint> points; };

// The index is not checked and must lie in 0..6. The table is static, so the returned reference
// and the point lists behind it stay valid after the call.
const BuiltInVelocityCurve& builtInVelocityCurve (int index)
{
    static const BuiltInVelocityCurve curves[] = {
        { "Linear",           { { 0.0f, 0.0f, true }, { 1.0f, 1.0f, true } } },
        { "Compressed",       { { 0.0f, 0.4375f, true }, { 0.475f, 0.754167f, false }, { 1.0f, 1.0f, true } } },
        { "Super Compressed", { { 0.0f, 0.6f, true }, { 0.475f, 0.854167f, false }, { 1.0f, 1.0f, true } } },
        { "Flatline",         { { 0.0f, 0.9f, true }, { 1.0f, 0.9f, true } } },
        { "V1",               { { 0.0f, 0.175f, true }, { 0.479167f, 0.6125f, false }, { 1.0f, 1.0f, true } } },
        { "V2",               { { 0.0f, 0.13333f, true }, { 0.3125f, 0.41667f, false }, { 0.5875f, 0.491667f, false },
                                { 0.775f, 0.741667f, false }, { 1.0f, 1.0f, true } } },
        { "Inverted Linear",  { { 0.0f, 1.0f, true }, { 1.0f, 0.0f, true } } },
    };
    return curves[index];
}

// Must equal the number of entries in the table above, since the rebuild loop indexes up to it.
constexpr int numBuiltInVelocityCurves = 7;
}

void QLVelocityCurves::rebuildBuiltIns (juce::ValueTree velocityCurves)
{
    if (! velocityCurves.isValid())
        return;

    // A ValueTree is a handle to shared data, so changes made through this by-value parameter
    // reach the caller's tree. The null undo manager keeps them out of any undo history.
    auto builtins = velocityCurves.getOrCreateChildWithName ("builtins", nullptr);
    builtins.removeAllChildren (nullptr);

    for (int i = 0; i < numBuiltInVelocityCurves; ++i)
    {
        const auto& definition = builtInVelocityCurve (i);
        juce::ValueTree curve ("curve");
        curve.setProperty ("name", definition.name, nullptr);
        for (auto& p : definition.points)
        {
            juce::ValueTree point ("point");
            point.setProperty ("x", (double) p.x, nullptr);
            point.setProperty ("y", (double) p.y, nullptr);
            point.setProperty ("safe", p.safe, nullptr);
            curve.appendChild (point, nullptr);
        }
        builtins.appendChild (curve, nullptr);
    }
}

juce::ValueTree QLVelocityCurves::findBuiltIn (const juce::ValueTree& velocityCurves, const juce::String& name)
{
    return velocityCurves.getChildWithName ("builtins").getChildWithProperty ("name", name);
}

QLCurveSpliner::Ptr QLVelocityCurves::makeSpliner (const juce::ValueTree& curve)
{
    QLCurveSpliner::Ptr spliner (new QLCurveSpliner());
    // addPoint does no bounds check, so the end point at x = 1 is kept, although movePoint would
    // refuse that position.
    for (const auto& point : curve)
        if (point.hasType ("point"))
            spliner->addPoint ((float) (double) point["x"], (float) (double) point["y"], (bool) point["safe"]);
    return spliner;
}

bool QLVelocityCurves::fillVelocityTable (const juce::ValueTree& curve, juce::uint8* table)
{
    if (! curve.isValid() || table == nullptr)
        return false;

    const auto spliner = makeSpliner (curve);
    const auto xs = spliner->getXs(), ys = spliner->getYs();

    for (int v = 0; v < 128; ++v)
    {
        const float s = splineInterpolate (xs, ys, (float) (v + 1) / 128.0f);
        // A cubic can overshoot its points, so the value is limited before it becomes a byte. NaN
        // bypasses the limit and is caught below.
        const float limited = std::isnan (s) ? s : juce::jlimit (0.0f, 1.0f, s);
        const float rounded = std::round (limited * 128.0f) - 1.0f;
        // On "Linear", v = 63 samples x = 0.5 and gives 64 - 1 = 63, so velocities pass unchanged;
        // "Flatline" gives round (115.2) - 1 = 114 throughout. A value of 0 would give -1 and is
        // raised to 0.
        table[v] = std::isnan (rounded) ? (juce::uint8) 127 : (juce::uint8) juce::jmax (0.0f, rounded);
    }
    return true;
}
