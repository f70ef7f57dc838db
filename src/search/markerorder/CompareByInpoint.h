#pragma once

#include "QLJuce.h"

/** The order of marker and region trees: compares the "inpoint" of two trees, read as a float
    (0 when missing). -1 when a's comes first, 1 when b's does, 0 for equal values and for any
    comparison with NaN. Callers sort with juce::ValueTree::sort without keeping the order of
    equal elements, so trees with the same in point may change places. */
int compareByInpoint (const juce::ValueTree& a, const juce::ValueTree& b);

/** compareByInpoint as the element comparator juce::ValueTree::sort takes. */
struct QLInpointComparator
{
    static int compareElements (const juce::ValueTree& a, const juce::ValueTree& b)  { return compareByInpoint (a, b); }
};
