/*
 * Holds the natural ordering to the framework's own: juce::String::compareNatural and
 * StringArray::sortNatural serve as the reference for large numbers of random short texts. The
 * generators have fixed seeds, so a failing run can be repeated.
 */
#include "QLTestSupport.h"

#include "foundation/text/QLNaturalSort.h"

#include <random>

namespace
{
// Texts from the characters natural ordering treats apart: digits (leading zeros), letters of
// both cases, blanks of several kinds, punctuation, and a few non-ASCII letters.
juce::String naturalSortSample (std::mt19937& random, bool allowWide)
{
    static const char* const pieces[] = { "a", "b", "B", "z", "Z", "0", "1", "2", "9", "00", "07", "10", " ", "  ", "\t", "-", "_",
                                          ".", "/", "~", "take", "Take", "\xc3\xa9", "\xc3\x89", "\xe6\x97\xa5" };
    // The three non-ASCII pieces stand last in the table, and subtracting 3 leaves them out. A new
    // piece has to go before them, or the 3 has to change with it.
    const int count = (int) (sizeof (pieces) / sizeof (pieces[0])) - (allowWide ? 0 : 3);
    juce::String text;
    // Zero to six pieces, so empty texts take part too.
    const int length = (int) (random() % 7);
    for (int i = 0; i < length; ++i)
        text += juce::String (juce::CharPointer_UTF8 (pieces[random() % (unsigned) count]));
    return text;
}

// The sign is all that matters in the framework's result, while QLNaturalSort::compare is held to
// exactly -1, 0 or 1.
int naturalSortSign (int value)  { return (value > 0) - (value < 0); }
}

TEST (QLNaturalSort, EveryPairComparesAsTheFrameworkDoes)
{
    std::mt19937 random (20261218);
    for (int i = 0; i < 200000; ++i)
    {
        // Multiples of 8 allow non-ASCII pieces in both texts, other multiples of 4 in the first
        // alone, and the remaining three quarters stay ASCII.
        const auto a = naturalSortSample (random, i % 4 == 0), b = naturalSortSample (random, i % 8 == 0);
        ASSERT_EQ (QLNaturalSort::compare (a, b), naturalSortSign (a.compareNatural (b))) << "'" << a << "' '" << b << "'";
    }
    // Pairs that share a beginning, cut anywhere: inside a run of digits or blanks, or after a letter.
    for (int i = 0; i < 200000; ++i)
    {
        const auto a = naturalSortSample (random, i % 16 == 0) + naturalSortSample (random, false);
        // The cut can fall anywhere from 0 to the full length, so b may also begin with the whole
        // of a.
        const auto b = a.substring (0, (int) (random() % (unsigned) (a.length() + 1))) + naturalSortSample (random, i % 32 == 0);
        ASSERT_EQ (QLNaturalSort::compare (a, b), naturalSortSign (a.compareNatural (b))) << "'" << a << "' '" << b << "'";
        ASSERT_EQ (QLNaturalSort::compare (b, a), naturalSortSign (b.compareNatural (a))) << "'" << b << "' '" << a << "'";
    }
    for (auto* same : { "", "Take 2", " x", "x  y" })
        EXPECT_EQ (QLNaturalSort::compare (same, same), 0);
    EXPECT_LT (QLNaturalSort::compare ("Take 2", "take 10"), 0);
}

TEST (QLNaturalSort, ASortLeavesTheFrameworksOrder)
{
    std::mt19937 random (7);
    for (const bool wide : { false, true })
    {
        juce::StringArray values;
        for (int i = 0; i < 20000; ++i)
            values.add (naturalSortSample (random, wide && i % 10 == 0));
        auto expected = values;
        expected.sortNatural();
        QLNaturalSort::sort (values);
        // The arrays are compared by exact text, so texts that tie in the ordering would also have
        // to land in the same places.
        EXPECT_EQ (values, expected) << (wide ? "with non-ASCII texts" : "ASCII");
    }
}
