/*
 * Turns bytes into a juce::String in two steps: bytes that pass the strict check are copied as
 * they are, and others go through UTF-16 with substitutes for the bad parts. A null pointer or no
 * bytes gives an empty text.
 */
#include "platform/text/QLUTF8Text.h"

#include <unicode/ustring.h>

#include <cstring>
#include <vector>

juce::String QLUTF8Text::toString (const char* bytes, int length)
{
    if (bytes == nullptr)
        return {};

    if (length < 0)
        length = (int) std::strlen (bytes);

    if (length == 0)
        return {};

    if (isValid (bytes, length))
        return juce::String::fromUTF8 (bytes, length);

    // One unit per byte is enough, since no UTF-8 sequence yields more UTF-16 units than it has
    // bytes; the extra one holds the terminator.
    std::vector<UChar> decoded ((size_t) length + 1);
    int32_t written = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub (decoded.data(), (int32_t) decoded.size(), &written, bytes, length, 0xFFFD, nullptr, &status);

    if (U_FAILURE (status))
        return {};

    auto* start = reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (decoded.data());
    return juce::String (juce::CharPointer_UTF16 (start), juce::CharPointer_UTF16 (start + written));
}

bool QLUTF8Text::isValid (const char* bytes, int length)
{
    if (bytes == nullptr || length <= 0)
        return length == 0;

    // Measuring alone fails on the first malformed sequence, and reports an overflow otherwise.
    int32_t units = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8 (nullptr, 0, &units, bytes, length, &status);
    return status == U_BUFFER_OVERFLOW_ERROR || status == U_STRING_NOT_TERMINATED_WARNING || U_SUCCESS (status);
}
