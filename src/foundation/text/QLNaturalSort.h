#pragma once

#include "QLJuce.h"

/**
    Natural ordering ("Take 2" before "Take 10", letters without case) exactly as
    juce::String::compareNatural and juce::StringArray::sortNatural give it, only faster: a text
    of plain ASCII is compared by byte, where the framework classifies and upper-cases every
    character through the wide-character functions of the C library. Texts with any other
    character go through the framework's own comparison, so the order is the same for every
    input. The facet columns sort tens of thousands of values at every refresh with it.
*/
namespace QLNaturalSort
{
/** The sign of a.compareNatural (b) (not case-sensitive): -1, 0 or 1. */
int compare (const juce::String& a, const juce::String& b) noexcept;

/** Sorts as StringArray::sortNatural does. */
void sort (juce::StringArray& strings);
}
