#include "QLTestSupport.h"

#include "scanning/dialogs/ArtFinderCache.h"
#include "scanning/dialogs/QLNaturalOrder.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <clocale>
#include <cwctype>
#include <map>
#include <string>
#include <vector>

TEST (NaturalOrderTest, DigitRunsCompareByValueAndLetterCaseOnlyBreaksTies)
{
    struct Case { const char* a; const char* b; int expected; };
    const Case cases[] = {
        { "take2.wav", "take10.wav", -1 },
        { "a9.wav", "a10.wav", -1 },
        { "Rain.wav", "rain.wav", -1 },          // equal without case, told apart by bytes
        { "take01.wav", "take1.wav", -1 },       // equal values, told apart by bytes
        { "Boom.wav", "boom.wav", -1 },
        { "x99999999999999999999.wav", "x100000000000000000000.wav", -1 }, // no overflow
        { "x4294967297.wav", "x1.wav", 1 },
        { "abc", "abc", 0 },
        { "ab", "abc", -1 },
        { "a1", "ab", -1 },                      // a digit sorts before a letter
        { "\xc3\xa9t\xc3\xa9", "et", -1 },       // multi-byte characters sort before ASCII
        // Texts alike up to a point compare from the start of the digit run or character
        // they first differ in, not from the differing byte.
        { "/f/take19.wav", "/f/take100.wav", -1 },
        { "/f/take7", "/f/take70", -1 },
    };
    for (auto& c : cases)
    {
        const auto a = juce::String::fromUTF8 (c.a), b = juce::String::fromUTF8 (c.b);
        EXPECT_EQ (naturalCompare (a, b), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ (naturalCompare (b, a), -c.expected) << c.b << " vs " << c.a;
    }

    // Where the locale lower-cases "\xc3\x89" to "\xc3\xa9" (their first bytes alike), the two
    // compare as the characters they are, not from their second bytes.
    const std::string previous = std::setlocale (LC_CTYPE, nullptr);
    if (std::setlocale (LC_CTYPE, "C.UTF-8") != nullptr && std::towlower (0xc9) == 0xe9)
    {
        const auto upper = juce::String::fromUTF8 ("/f/\xc3\x89" "b"), lower = juce::String::fromUTF8 ("/f/\xc3\xa9" "a");
        EXPECT_EQ (naturalCompare (upper, lower), 1);
        EXPECT_EQ (naturalCompare (lower, upper), -1);
    }
    std::setlocale (LC_CTYPE, previous.c_str());
}

TEST (NaturalOrderTest, MapsKeyedByTheOrderKeepEveryDistinctPath)
{
    std::map<juce::String, int, NaturalLess> paths;
    for (auto* p : { "/f/take1.wav", "/f/take01.wav", "/f/Rain.wav", "/f/rain.wav", "/f/take10.wav", "/f/take2.wav" })
        paths[p] = 1;
    juce::StringArray order;
    for (auto& entry : paths)
        order.add (entry.first.fromLastOccurrenceOf ("/", false, false));
    EXPECT_EQ (order.joinIntoString (","), "Rain.wav,rain.wav,take01.wav,take1.wav,take2.wav,take10.wav");
}

TEST (NaturalOrderTest, AFolderSortedOnceGivesTheOrderOfTheMapsItsRecordsGoInto)
{
    // The walk sorts a folder's names once and its records then leave in that order through
    // maps keyed by NaturalLess: the two orders must be one.
    std::vector<juce::String> names;
    for (auto* p : { "take10.wav", "Take2.wav", "take2.wav", "take01.wav", "take1.wav", "\xc3\x89t\xc3\xa9.wav", "\xc3\xa9t\xc3\xa9.wav",
                     "et.wav", "a", "A", "x100000000000000000000.wav", "x99999999999999999999.wav", "Rain 3.wav", "rain 3.wav", "",
                     "\xe9\x9b\xa8.wav", "take1.wav.bak", "take 1.wav" })
        names.push_back ("/f/" + juce::String::fromUTF8 (p));

    const auto order = naturalOrderOf (names);
    ASSERT_EQ (order.size(), names.size());
    std::vector<juce::String> sorted;
    for (auto index : order)
        sorted.push_back (names[index]);

    auto expected = names;
    std::sort (expected.begin(), expected.end(), NaturalLess());
    EXPECT_EQ (sorted, expected);
    EXPECT_TRUE (naturalOrderOf ({}).empty());
}

TEST (ArtFinderCacheTest, KeepsTheMostRecentFoldersAndDropsTheOldest)
{
    ArtFinderCache cache (2);
    auto a = boost::make_shared<juce::MemoryBlock> ("a", 1);
    auto b = boost::make_shared<juce::MemoryBlock> ("b", 1);
    cache.put ("/a", a);
    cache.put ("/b", b);
    cache.put ("/a", boost::make_shared<juce::MemoryBlock>()); // moves to the front, keeps its block
    EXPECT_EQ (cache.get ("/a"), a);
    cache.put ("/c", boost::make_shared<juce::MemoryBlock>());
    EXPECT_EQ (cache.size(), 2u);
    EXPECT_EQ (cache.get ("/b"), nullptr);
    EXPECT_NE (cache.get ("/c"), nullptr);
    EXPECT_EQ (cache.get ("/missing"), nullptr);
}
