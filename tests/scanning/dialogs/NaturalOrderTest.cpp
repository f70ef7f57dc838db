#include "QLTestSupport.h"

#include "scanning/dialogs/ArtFinderCache.h"
#include "scanning/dialogs/QLNaturalOrder.h"

#include <boost/make_shared.hpp>

#include <map>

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
    };
    for (auto& c : cases)
    {
        const auto a = juce::String::fromUTF8 (c.a), b = juce::String::fromUTF8 (c.b);
        EXPECT_EQ (naturalCompare (a, b), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ (naturalCompare (b, a), -c.expected) << c.b << " vs " << c.a;
    }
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
