/*
 * Checks a containment test that looks at letters and digits only, and two substring searches that
 * have to agree. std::string::find is the reference for findSubstring, whose result is in turn the
 * reference for findSubstringNaive.
 */
#include "QLTestSupport.h"

#include "widgets/pluginlist/QLAlphanumericMatch.h"

TEST (AlphanumericMatch, LettersAndDigitsAreComparedWithoutCaseOrPunctuation)
{
    struct Case { const char* text; const char* pattern; bool contains; };
    // Both sides are reduced before comparing: "Reverb-X 2" becomes "reverbx2", which contains
    // "x2". A pattern with nothing left matches nothing, not even an identical text such as "--".
    const Case cases[] = {
        { "Reverb-X 2", "x 2", true },
        { "EQ", "--", false },
        { "--", "--", false },
        { "", "a", false },
        { "Compressor", "", false },
        { "Compressor", "PRESS", true },
        { "Compressor", "xpress", false },
        { "Caf\xc3\xa9 Delay", "cafdel", true },      // the accented letter is dropped
        { "TAL-U-NO-62", "uno6", true },
    };
    for (auto& c : cases)
        EXPECT_EQ (containsAlphanumeric (juce::String::fromUTF8 (c.text), c.pattern), c.contains)
            << c.text << " / " << c.pattern;
}

TEST (AlphanumericMatch, TheShiftOrSearchAndTheNaiveSearchGiveTheSamePositions)
{
    const std::string text = "abcabdabcabcabdabdx0123456789abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnop";
    // The long patterns have 31, 32, 36 and 37 characters, so they lie on both sides of the length
    // at which the search changes its method.
    const char* patterns[] = { "", "a", "abd", "abcabd", "x0", "zz", "p", "0123456789abcdefghijklmnopqrstu",
                               "0123456789abcdefghijklmnopqrstuv", "0123456789abcdefghijklmnopqrstuvwxyz", "9abcdefghijklmnopqrstuvwxyz0123456789" };
    for (auto* pattern : patterns)
    {
        // The result points into the text, and an empty pattern is found at its start.
        const auto* fast = findSubstring (text.c_str(), pattern);
        const auto expected = text.find (pattern);
        if (expected == std::string::npos)
            EXPECT_EQ (fast, nullptr) << pattern;
        else
            EXPECT_EQ (fast, text.c_str() + expected) << pattern;
        // The naive search is not compared for the empty pattern.
        if (*pattern != 0)
            EXPECT_EQ (findSubstringNaive (text.c_str(), pattern), fast) << pattern;
    }

    // 32 letters go the naive way with the same answer as through the shift-or search.
    const juce::String longName ("abcdefghijklmnopqrstuvwxyzabcdefghij Chorus");
    EXPECT_TRUE (containsAlphanumeric (longName, "abcdefghijklmnopqrstuvwxyzabcdef"));
    EXPECT_TRUE (containsAlphanumeric (longName, "abcdefghijklmnopqrstuvwxyzabcde"));
    // Only the last of these 32 letters is wrong, so a search that dropped it would find a match.
    EXPECT_FALSE (containsAlphanumeric (longName, "abcdefghijklmnopqrstuvwxyzabcdez"));

    EXPECT_EQ (findSubstring (nullptr, "a"), nullptr);
    EXPECT_EQ (findSubstring ("a", nullptr), nullptr);
    EXPECT_EQ (findSubstringNaive ("", "a"), nullptr);
}
