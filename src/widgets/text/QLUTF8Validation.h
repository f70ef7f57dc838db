#pragma once

#include <cstddef>

/** True when the bytes, up to the first zero byte or the length, are well-formed UTF-8: no
    stray continuation bytes, no truncated sequence, no overlong form, no surrogate half and
    nothing above U+10FFFF. The widgets check text from files and scripts with it before they
    hand it to juce::String, which must only ever hold valid UTF-8. */
bool isValidUTF8 (const void* bytes, size_t length);
