/*
 * Checks how version texts are cut into tokens and ranked by them: runs of digits, runs of other
 * characters, and each dot by itself.
 */
#include "QLTestSupport.h"

#include "foundation/text/QLXMLUpdater.h"

TEST (QLXMLUpdater, CompareVersionsOrdersNumbersBetasAndLengths)
{
    // What the longer text adds decides the order: ".1" makes "5.2.1" newer than "5.2", while "b1"
    // makes "5.2b1" older. For "5..2" against "5.2" the third tokens are "." and "2", and the dot
    // loses.
    const struct { const char* first; const char* second; int expected; } cases[] =
    {
        { "5.2.13", "5.2.9",   1 },   // by value, not as text
        { "5.2",    "5.2.1",  -1 },
        { "5.2",    "5.2b1",   1 },   // a release is newer than its beta
        { "5.2b2",  "5.2B10", -1 },   // letters equal ignoring case, then 2 < 10
        { "5.2b4",  "5.2rc1", -1 },
        { "5.3",    "5.2.13",  1 },
        { "5.2",    "5.2",     0 },
        { "",       "",        0 },
        { "5.2",    "5.2a",    1 },
        { "5..2",   "5.2",    -1 },   // a dot ranks below digits
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (QLXMLUpdater::compareVersions (c.first, c.second), c.expected) << c.first << " vs " << c.second;
        // Swapping the arguments must give the exact negative, so the result stays within -1, 0
        // and 1.
        EXPECT_EQ (QLXMLUpdater::compareVersions (c.second, c.first), -c.expected) << c.second << " vs " << c.first;
    }
}

TEST (QLXMLUpdater, TokenizeVersionSplitsDigitsLettersAndEveryDot)
{
    // A run of letters takes in whatever is neither digit nor dot, hence "rc-" as one token.
    const struct { const char* text; juce::StringArray tokens; } cases[] =
    {
        { "5..2",       { "5", ".", ".", "2" } },
        { "5.2.13b4",   { "5", ".", "2", ".", "13", "b", "4" } },
        { "10rc-2",     { "10", "rc-", "2" } },
        { "",           {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (*QLXMLUpdater::tokenizeVersion (c.text), c.tokens) << c.text;
}
