#include "scanning/dialogs/QLNaturalOrder.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>

namespace
{
bool naturalIsDigit (char c)  { return c >= '0' && c <= '9'; }

/** Compares the digit runs starting at a[i] and b[j] by value and moves both past them. */
int compareNaturalDigitRuns (const std::string& a, size_t& i, const std::string& b, size_t& j)
{
    size_t endA = i, endB = j;
    while (endA < a.size() && naturalIsDigit (a[endA])) ++endA;
    while (endB < b.size() && naturalIsDigit (b[endB])) ++endB;

    // Leading zeros carry no value; what is left compares by length, then digit by digit.
    size_t startA = i, startB = j;
    while (startA + 1 < endA && a[startA] == '0') ++startA;
    while (startB + 1 < endB && b[startB] == '0') ++startB;

    int result = 0;
    const size_t lengthA = endA - startA, lengthB = endB - startB;
    if (lengthA != lengthB)
        result = lengthA < lengthB ? -1 : 1;
    else
        for (size_t k = 0; k < lengthA && result == 0; ++k)
            if (a[startA + k] != b[startB + k])
                result = a[startA + k] < b[startB + k] ? -1 : 1;

    i = endA;
    j = endB;
    return result;
}

int naturalCompareLowered (const std::string& a, const std::string& b)
{
    size_t i = 0, j = 0;
    for (;;)
    {
        if (i >= a.size())
            return j < b.size() ? -1 : 0;
        if (j >= b.size())
            return 1;

        const bool digitA = naturalIsDigit (a[i]), digitB = naturalIsDigit (b[j]);
        if (digitA && digitB)
        {
            if (const int r = compareNaturalDigitRuns (a, i, b, j))
                return r;
            continue;
        }
        if (digitA) return -1;
        if (digitB) return 1;

        // Signed bytes: the bytes of multi-byte UTF-8 characters sort before ASCII.
        const auto ca = (signed char) a[i], cb = (signed char) b[j];
        if (ca != cb)
            return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
}

/** The UTF-8 bytes of the text lower-cased as juce::String::toLowerCase lower-cases it, into a
    buffer the thread keeps: maps and sorts compare paths many times each, and making two new
    strings for every comparison was most of its cost. */
void lowerCasedInto (juce::CharPointer_UTF8 c, std::string& bytes)
{
    bytes.clear();
    while (! c.isEmpty())
    {
        char encoded[8];
        juce::CharPointer_UTF8 out (encoded);
        out.write (juce::CharacterFunctions::toLowerCase (c.getAndAdvance()));
        bytes.append (encoded, (size_t) (out.getAddress() - encoded));
    }
}
}

int naturalCompare (const juce::String& a, const juce::String& b)
{
    const char* const rawA = a.toRawUTF8();
    const char* const rawB = b.toRawUTF8();

    // Paths compared here mostly begin alike (a folder, a name's stem). Bytes that are the same
    // lower-case the same and compare equal, so only what follows them is lowered and compared:
    // from the start of the character in which the bytes first differ, and of the digit run
    // that character ends, since a run compares by its whole value.
    size_t same = 0;
    while (rawA[same] != 0 && rawA[same] == rawB[same])
        ++same;
    if (rawA[same] == rawB[same])
        return 0;
    const auto continues = [] (char c) { return ((unsigned char) c & 0xc0) == 0x80; };
    while (same > 0 && (continues (rawA[same]) || continues (rawB[same])))
        --same;
    while (same > 0 && naturalIsDigit (rawA[same - 1]))
        --same;

    thread_local std::string lowerA, lowerB;
    lowerCasedInto (juce::CharPointer_UTF8 (rawA + same), lowerA);
    lowerCasedInto (juce::CharPointer_UTF8 (rawB + same), lowerB);
    if (const int r = naturalCompareLowered (lowerA, lowerB))
        return r;

    const int r = std::strcmp (rawA, rawB);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

std::vector<size_t> naturalOrderOf (const std::vector<juce::String>& texts)
{
    std::vector<std::string> lowered (texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        lowerCasedInto (texts[i].getCharPointer(), lowered[i]);

    std::vector<size_t> order (texts.size());
    std::iota (order.begin(), order.end(), (size_t) 0);
    std::sort (order.begin(), order.end(), [&] (size_t a, size_t b)
    {
        if (const int r = naturalCompareLowered (lowered[a], lowered[b]))
            return r < 0;
        return std::strcmp (texts[a].toRawUTF8(), texts[b].toRawUTF8()) < 0;
    });
    return order;
}
