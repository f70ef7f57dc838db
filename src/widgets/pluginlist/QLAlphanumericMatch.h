#pragma once

#include "QLJuce.h"

/*  The letters-and-digits containment test of the plug-in list's type-to-filter box, and the
    exact substring searches under it. */

/** Whether the pattern occurs in the text once both are lower-cased and reduced to a-z and
    0-9 ("Reverb-X 2" contains "x 2"); false when either reduces to nothing. */
bool containsAlphanumeric (const juce::String& text, const juce::String& pattern);

/** The first occurrence of pattern in text (zero-terminated bytes) by the shift-or search,
    which keeps the pattern in one 32-bit word; patterns of 32 bytes or more go the naive way.
    Null for no occurrence or a missing argument; the text itself for an empty pattern. */
const char* findSubstring (const char* text, const char* pattern);

/** The same answer by comparing at every start position; null also for an empty text. */
const char* findSubstringNaive (const char* text, const char* pattern);
