#pragma once
// Small pieces shared by the record conversions (Lua, var, text and XML forms).

#include "foundation/values/QLCFDictionary.h"
#include "foundation/values/QLCFString.h"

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

inline juce::String withoutDroppedControls (const juce::String& text)
{
    juce::String kept;
    kept.preallocateBytes (text.getNumBytesAsUTF8());
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        if (! isDroppedControl (*p))
            kept += *p;
    return kept;
}

inline bool isFloatKind (CFNumberRef number)
{
    const auto type = CFNumberGetType (number);
    return type == kCFNumberFloatType || type == kCFNumberDoubleType;
}
}
