/*
 * Filters the fixed table by the caller's list instead of sorting that list, so an entry's place
 * in the table is its rank in the result.
 */
#include "database/sqlite/QLChannelOrder.h"

namespace
{
constexpr const char* qlCanonicalChannelOrder[] = {
    "L", "R", "C", "LFE", "LF", "LB", "LS", "BL", "RB", "RS", "BR", "LC", "FLC", "RC", "FRC", "S", "BC", "CS",
    "SL", "LSS", "SR", "RSS", "TFL", "TFC", "LTS", "TFR", "RTS", "TBL", "TBR", "LSR", "LCS", "LRS", "RSR", "RCS", "RRS"
};
}

juce::StringArray orderChannelNames (const juce::StringArray& names)
{
    juce::StringArray ordered;
    // "r", "X", "l", "L" come out as "L", "R".
    for (const char* canonical : qlCanonicalChannelOrder)
        if (names.contains (canonical, true))
            ordered.add (canonical);
    return ordered;
}
