#pragma once

#include "QLJuce.h"

#include <vector>

/** The order in which an import run writes its records: paths compared without regard to letter
    case, with digit runs compared by their value, so that take2.wav comes before take10.wav.

    Paths that this order finds equal ("Rain.wav" and "rain.wav", "take01.wav" and "take1.wav")
    are then told apart byte by byte, so that two different files never share one entry of the
    maps keyed by this order. Digit runs of any length compare by value without overflowing. */
int naturalCompare (const juce::String& a, const juce::String& b);

/** The positions of the texts in naturalCompare's order; each text is lower-cased once, where a
    sort with NaturalLess lower-cases both texts of every comparison. */
std::vector<size_t> naturalOrderOf (const std::vector<juce::String>& texts);

/** The strict weak order over naturalCompare, for std::map. */
struct NaturalLess
{
    bool operator() (const juce::String& a, const juce::String& b) const  { return naturalCompare (a, b) < 0; }
};
