#include "foundation/text/QLNaturalSort.h"

#include <algorithm>
#include <vector>

namespace
{
// The framework's comparison (juce_String.cpp: naturalStringCompare and its two number
// helpers), step for step, over NUL-terminated ASCII: for these characters the C library's
// wide-character classes and upper case are the ASCII ones in every locale.
bool naturalSpace (char c) noexcept   { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool naturalDigit (char c) noexcept   { return c >= '0' && c <= '9'; }
bool naturalAlnum (char c) noexcept   { return naturalDigit (c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char naturalUpper (char c) noexcept   { return c >= 'a' && c <= 'z' ? (char) (c - 'a' + 'A') : c; }

int naturalCompareRight (const char* s1, const char* s2) noexcept
{
    for (int bias = 0;;)
    {
        const char c1 = *s1++, c2 = *s2++;
        const bool digit1 = naturalDigit (c1), digit2 = naturalDigit (c2);
        if (! (digit1 || digit2))  return bias;
        if (! digit1)              return -1;
        if (! digit2)              return 1;
        if (c1 != c2 && bias == 0)
            bias = c1 < c2 ? -1 : 1;
    }
}

int naturalCompareLeft (const char* s1, const char* s2) noexcept
{
    for (;;)
    {
        const char c1 = *s1++, c2 = *s2++;
        const bool digit1 = naturalDigit (c1), digit2 = naturalDigit (c2);
        if (! (digit1 || digit2))  return 0;
        if (! digit1)              return -1;
        if (! digit2)              return 1;
        if (c1 < c2)               return -1;
        if (c1 > c2)               return 1;
    }
}

int naturalCompareAsciiFrom (const char* s1, const char* s2, bool firstLoop) noexcept
{
    for (;; firstLoop = false)
    {
        const bool space1 = naturalSpace (*s1), space2 = naturalSpace (*s2);
        if (! firstLoop && (space1 != space2))
        {
            if (*s1 == 0)  return -1;
            if (*s2 == 0)  return 1;
            return space2 ? 1 : -1;
        }

        while (naturalSpace (*s1))  ++s1;
        while (naturalSpace (*s2))  ++s2;

        if (naturalDigit (*s1) && naturalDigit (*s2))
            if (const int result = (*s1 == '0' || *s2 == '0') ? naturalCompareLeft (s1, s2) : naturalCompareRight (s1, s2))
                return result;

        char c1 = *s1++, c2 = *s2++;
        if (c1 != c2)
        {
            c1 = naturalUpper (c1);
            c2 = naturalUpper (c2);
        }

        if (c1 == c2)
        {
            if (c1 == 0)
                return 0;
        }
        else
        {
            const bool alnum1 = naturalAlnum (c1), alnum2 = naturalAlnum (c2);
            if (alnum2 && ! alnum1)  return -1;
            if (alnum1 && ! alnum2)  return 1;
            return (unsigned char) c1 < (unsigned char) c2 ? -1 : 1;
        }
    }
}

// Values of one field share long beginnings ("Library 12", "/Volumes/Disk 3/..."), which the walk
// above takes one character at a time: it starts instead after the longest common beginning that
// ends in a character other than a digit or a blank. The walk would reach that point in the same
// state: each of its steps there consumed one identical character (after identical blanks), and
// no run of digits is cut, so no step before it could have decided.
int naturalCompareAscii (const char* s1, const char* s2) noexcept
{
    size_t same = 0;
    while (s1[same] == s2[same] && s1[same] != 0)
        ++same;
    while (same > 0 && (naturalDigit (s1[same - 1]) || naturalSpace (s1[same - 1])))
        --same;
    return same == 0 ? naturalCompareAsciiFrom (s1, s2, true) : naturalCompareAsciiFrom (s1 + same, s2 + same, false);
}

bool naturalIsAscii (const juce::String& s) noexcept
{
    for (auto* p = s.toRawUTF8(); *p != 0; ++p)
        if ((unsigned char) *p >= 0x80)
            return false;
    return true;
}

int naturalSign (int value) noexcept  { return (value > 0) - (value < 0); }

struct NaturalEntry
{
    const juce::String* text;
    const char* ascii;   // the text's bytes when it is plain ASCII, else null
};
}

int QLNaturalSort::compare (const juce::String& a, const juce::String& b) noexcept
{
    if (naturalIsAscii (a) && naturalIsAscii (b))
        return naturalSign (naturalCompareAscii (a.toRawUTF8(), b.toRawUTF8()));
    return naturalSign (a.compareNatural (b));
}

void QLNaturalSort::sort (juce::StringArray& strings)
{
    // Each text is looked at once for its kind; the sort then compares the same pairs, with the
    // same answers, as the framework's sortNatural does, so it leaves the same order.
    std::vector<NaturalEntry> entries;
    entries.reserve ((size_t) strings.size());
    for (auto& s : strings)
        entries.push_back ({ &s, naturalIsAscii (s) ? s.toRawUTF8() : nullptr });

    std::sort (entries.begin(), entries.end(), [] (const NaturalEntry& a, const NaturalEntry& b)
    {
        if (a.ascii != nullptr && b.ascii != nullptr)
            return naturalCompareAscii (a.ascii, b.ascii) < 0;
        return a.text->compareNatural (*b.text) < 0;
    });

    juce::StringArray sorted;
    sorted.ensureStorageAllocated ((int) entries.size());
    for (const auto& entry : entries)
        sorted.add (*entry.text);
    strings.swapWith (sorted);
}
