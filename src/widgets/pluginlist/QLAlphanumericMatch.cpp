/*
 * Tests whether one text contains another by their letters and digits alone. Both strings are
 * reduced to plain lower-case ASCII bytes, which the substring search then compares exactly.
 */
#include "widgets/pluginlist/QLAlphanumericMatch.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace
{
// Characters outside a-z and 0-9 are dropped, accented letters included, so "Été 2" becomes "t2"
// and the cast to char loses nothing.
std::string alphanumericReduce (const juce::String& text)
{
    std::string reduced;
    reduced.reserve ((size_t) text.length());
    for (auto c : text.toLowerCase())
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            reduced.push_back ((char) c);
    return reduced;
}
}

const char* findSubstringNaive (const char* text, const char* pattern)
{
    if (text == nullptr || pattern == nullptr || *text == 0)
        return nullptr;
    const auto m = std::strlen (pattern);
    for (auto* start = text; *start != 0; ++start)
        if (std::strncmp (start, pattern, m) == 0)
            return start;
    return nullptr;
}

const char* findSubstring (const char* text, const char* pattern)
{
    if (text == nullptr || pattern == nullptr)
        return nullptr;
    const auto m = std::strlen (pattern);
    if (m == 0)
        return text;
    // The search tests bit m of a 32-bit word, so m may be 31 at most.
    if (m >= 32)
        return findSubstringNaive (text, pattern);

    // Bit k of the state is clear while the last k + 1 bytes read match the pattern's first
    // k + 1 bytes; bit m clear means a whole match ends at the byte just read.
    std::uint32_t masks[256];
    for (auto& mask : masks)
        mask = ~std::uint32_t (0);
    for (size_t k = 0; k < m; ++k)
        masks[(unsigned char) pattern[k]] &= ~(std::uint32_t (1) << k);

    std::uint32_t state = ~std::uint32_t (1);
    for (auto* c = text; *c != 0; ++c)
    {
        // The shift brings a clear bit in at the bottom, so a match can start at every byte. For
        // "ab" in "cab" the low four bits go 1110, 1100, 1010; bit 2 is clear after the b at index
        // 2, and the match starts at 2 - 2 + 1 = 1.
        state = (state | masks[(unsigned char) *c]) << 1;
        if ((state & (std::uint32_t (1) << m)) == 0)
            return c - m + 1;
    }
    return nullptr;
}

bool containsAlphanumeric (const juce::String& text, const juce::String& pattern)
{
    const auto cleanText = alphanumericReduce (text), cleanPattern = alphanumericReduce (pattern);
    // findSubstring finds an empty pattern everywhere, so without this test a pattern of
    // punctuation only would match every text.
    if (cleanText.empty() || cleanPattern.empty())
        return false;
    return findSubstring (cleanText.c_str(), cleanPattern.c_str()) != nullptr;
}
