#pragma once

#include "QLJuce.h"

#include <string>

/** A text as the AAF layer takes it: UTF-16 code units. */
inline std::u16string toAAFText (const juce::String& s)
{
    std::u16string out;
    for (auto p = s.toUTF16(); *p != 0; ++p)
        out.push_back ((char16_t) *p);
    return out;
}
