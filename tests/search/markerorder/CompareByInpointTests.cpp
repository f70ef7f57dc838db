/*
 * Checks the inpoint comparison on single pairs of markers, then through the comparator object
 * that juce::ValueTree::sort() uses.
 */
#include <gtest/gtest.h>

#include "search/markerorder/CompareByInpoint.h"

#include <limits>

namespace
{
// A void inpoint leaves the property out altogether, so {} in the table stands for a marker
// without one.
juce::ValueTree markerAt (juce::var inpoint, const juce::String& name = {})
{
    juce::ValueTree marker ("marker");
    if (! inpoint.isVoid())
        marker.setProperty ("inpoint", inpoint, nullptr);
    marker.setProperty ("name", name, nullptr);
    return marker;
}
}

TEST (CompareByInpoint, OrdersByInpointWithMissingAsZeroAndNaNAsEqual)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    // A missing inpoint counts as 0, so it sorts after -1.0 and ties with 0.0. The text "2"
    // compares as a number, above 1.5.
    const struct { juce::var a, b; int expected; } cases[] = {
        { {},   0.25, -1 },
        { 0.25, {},    1 },
        { 0.5,  0.5,   0 },
        { {},   0.0,   0 },
        { -1.0, {},   -1 },
        { nan,  0.5,   0 },
        { 0.5,  nan,   0 },
        { "2",  1.5,   1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (compareByInpoint (markerAt (c.a), markerAt (c.b)), c.expected)
            << c.a.toString() << " vs " << c.b.toString();
}

TEST (CompareByInpoint, SortsTheChildrenOfATreeByTheirInpoint)
{
    juce::ValueTree markers ("markers");
    for (auto [inpoint, name] : { std::pair<double, const char*> { 2.0, "c" }, { 0.5, "a" }, { 1.0, "b" } })
        markers.appendChild (markerAt (inpoint, name), nullptr);

    QLInpointComparator byInpoint;
    // The false allows equal items to be reordered; all inpoints differ here, so the result is
    // still unique.
    markers.sort (byInpoint, nullptr, false);

    juce::StringArray names;
    for (const auto& marker : markers)
        names.add (marker["name"].toString());
    EXPECT_EQ (names, juce::StringArray ({ "a", "b", "c" }));
}
