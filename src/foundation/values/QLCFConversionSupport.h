#pragma once
// Small pieces shared by the record conversions (Lua, var, text and XML forms).

#include "foundation/values/QLCFDictionary.h"
#include "foundation/values/QLCFString.h"
#include "platform/text/QLUTF8Text.h"

#include <string>

namespace qlcfconv
{
/** The non-empty keys of a runtime dictionary, in its enumeration order. */
inline juce::StringArray keysOf (CFDictionaryRef dict)
{
    if (dict == nullptr)
        return {};
    return QLCFDictionary (static_cast<CFDictionaryRef> (CFRetain (dict))).getAllKeys();
}

/** The value under a text key of a runtime dictionary, lent. */
inline CFTypeRef valueOf (CFDictionaryRef dict, const juce::String& key)
{
    CFStringRef cfKey = createCFString (key);
    CFTypeRef value = CFDictionaryGetValue (dict, cfKey);
    CFRelease (cfKey);
    return value;
}

/** Control characters that the text and XML forms leave out of strings: below 32 except line
    feed and carriage return, and 127 to 159. */
inline bool isDroppedControl (juce::juce_wchar c)
{
    return (c < 32 && c != '\n' && c != '\r') || (c >= 127 && c <= 159);
}

/** The text without its dropped controls. Linear in the text's length: the kept characters'
    bytes are copied as they stand rather than appended one character at a time (each append
    measures the whole string again). */
inline juce::String withoutDroppedControls (const juce::String& text)
{
    auto p = text.getCharPointer();
    auto first = p;
    while (! first.isEmpty() && ! isDroppedControl (*first))
        ++first;
    if (first.isEmpty())
        return text;

    std::string kept (p.getAddress(), (size_t) (first.getAddress() - p.getAddress()));
    kept.reserve (text.getNumBytesAsUTF8());
    for (p = first; ! p.isEmpty();)
    {
        const auto* start = p.getAddress();
        if (! isDroppedControl (p.getAndAdvance()))
            kept.append (start, (size_t) (p.getAddress() - start));
    }
    return QLUTF8Text::toString (kept.data(), (int) kept.size());
}

inline bool isFloatKind (CFNumberRef number)
{
    const auto type = CFNumberGetType (number);
    return type == kCFNumberFloatType || type == kCFNumberDoubleType;
}
}
