/*
 * Tests less-than in both directions instead of subtracting: 1.2 against 1.5 gives -1, where a
 * difference cut to int would give 0.
 */
#include "search/markerorder/CompareByInpoint.h"

int compareByInpoint (const juce::ValueTree& a, const juce::ValueTree& b)
{
    static const juce::Identifier inpoint ("inpoint");
    const float x = a.getProperty (inpoint, 0.0f), y = b.getProperty (inpoint, 0.0f);

    if (x < y)
        return -1;
    if (y < x)
        return 1;
    return 0;
}
