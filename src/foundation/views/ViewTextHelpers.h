#pragma once

#include "QLJuce.h"

#include <string>

/** The type name under which the database order list gathers entries whose source has gone:
    the name followed directly by "invalid". */
juce::String invalidTypeName (const juce::String& name);

/** The decimal text of an int as a wide string: "-" for negatives, no grouping, no plus sign. */
std::wstring intToWString (int value);
