#pragma once

#include "QLJuce.h"

/** Text from bytes that should be UTF-8 but come from outside (a file, a library's parser in
    recovery mode) and so may not be. juce::String must only ever be given valid UTF-8: its own
    check lets through forms that are not (five- and six-byte sequences among them), and its
    copying then writes past the end of the string it allocated. Here the bytes are checked
    strictly (ICU's decoder) and, where they are not UTF-8, decoded with U+FFFD in place of each
    malformed sequence. Stateless; used by the XML wrappers, the property-list values, the JSON
    reader, the SQLite wrapper and the spelling kit's lexicon files. */
class QLUTF8Text
{
public:
    /** The text of length bytes (up to the first zero byte when length is negative). */
    static juce::String toString (const char* bytes, int length = -1);

    /** True when the length bytes are well-formed UTF-8 (no overlong forms, surrogates or values
        above U+10FFFF). */
    static bool isValid (const char* bytes, int length);
};
