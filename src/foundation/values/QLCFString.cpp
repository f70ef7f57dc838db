/*
 * Converts text between juce::String and runtime strings, and wraps one runtime string with
 * reference counting. Text goes in as UTF-8 through createCFString, and results are read back as
 * UTF-16 units through stringFromCFString. The wrapper holds one reference from construction to
 * destruction, while the static helpers work on temporaries that are released before they return.
 */
#include "foundation/values/QLCFString.h"
#include "foundation/values/QLCFRetain.h"

#include <vector>

juce::String stringFromCFString (CFStringRef string)
{
    if (string == nullptr || CFGetTypeID (string) != CFStringGetTypeID())
        return {};

    const CFIndex length = CFStringGetLength (string);
    if (length <= 0)
        return {};

    // The casts below reinterpret the units in place, which holds only while both types have the
    // same width.
    static_assert (sizeof (UniChar) == sizeof (juce::CharPointer_UTF16::CharType), "UTF-16 units");
    // The runtime hands out a pointer only when it stores the text as contiguous UTF-16; on null
    // the units are copied out below.
    if (const UniChar* units = CFStringGetCharactersPtr (string))
    {
        auto* start = reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (units);
        // The end is computed on the raw pointer, which steps by units as length does; a character
        // outside the 16-bit range counts as two.
        return juce::String (juce::CharPointer_UTF16 (start), juce::CharPointer_UTF16 (start + length));
    }

    std::vector<UniChar> buffer ((size_t) length + 1, 0);
    CFStringGetCharacters (string, CFRangeMake (0, length), buffer.data());
    auto* start = reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (buffer.data());
    return juce::String (juce::CharPointer_UTF16 (start), juce::CharPointer_UTF16 (start + length));
}

CFStringRef createCFString (const juce::String& text)
{
    if (text.isEmpty())
        return CFStringCreateMutable (kCFAllocatorDefault, 0);
    if (CFStringRef made = CFStringCreateWithCString (kCFAllocatorDefault, text.toRawUTF8(), kCFStringEncodingUTF8))
        return made;
    return CFStringCreateMutable (kCFAllocatorDefault, 0);
}

//==============================================================================
QLCFString::QLCFString (const juce::String& text) : string (createCFString (text)) {}

QLCFString::QLCFString (CFStringRef s) : string (qlcfRetained (s)) {}

QLCFString::QLCFString (const QLCFString& other) : QLCFString (other.string) {}

QLCFString& QLCFString::operator= (const QLCFString& other)
{
    qlcfShare (string, other.string);
    return *this;
}

QLCFString::~QLCFString()
{
    qlcfRelease (string);
}

juce::String QLCFString::toString() const
{
    return stringFromCFString (string);
}

int QLCFString::length() const
{
    return string != nullptr ? (int) CFStringGetLength (string) : 0;
}

juce::String QLCFString::percentEscaped() const
{
    if (string == nullptr)
        return {};
    CFStringRef escaped = CFURLCreateStringByAddingPercentEscapes (kCFAllocatorDefault, string, nullptr, nullptr,
                                                                   kCFStringEncodingUTF8);
    // A null result of the escaping reads as empty text, and qlcfRelease accepts it too.
    juce::String result = stringFromCFString (escaped);
    qlcfRelease (escaped);
    return result;
}

juce::String QLCFString::percentEscape (const juce::String& text)
{
    return QLCFString (text).percentEscaped();
}

namespace
{
juce::String changed (const juce::String& text, void (*change) (CFMutableStringRef, CFLocaleRef))
{
    QLCFString source (text);
    // The change works in place, so it needs a mutable copy; capacity 0 sets no limit, since upper
    // casing can lengthen a text ("ß" becomes "SS").
    CFMutableStringRef copy = CFStringCreateMutableCopy (kCFAllocatorDefault, 0, source.getStringRef());
    change (copy, nullptr);
    juce::String result = stringFromCFString (copy);
    CFRelease (copy);
    return result;
}
}

juce::String QLCFString::capitalized (const juce::String& text) { return changed (text, CFStringCapitalize); }
juce::String QLCFString::uppercased (const juce::String& text)  { return changed (text, CFStringUppercase); }
