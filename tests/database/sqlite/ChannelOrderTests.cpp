/*
 * Checks that orderChannelNames puts the names it knows into one fixed order and spelling,
 * whatever order or case they come in, and drops unknown and repeated ones.
 */
#include "QLTestSupport.h"

#include "database/sqlite/QLChannelOrder.h"

TEST (ChannelOrder, KeepsCanonicalNamesInCanonicalOrderAndSpelling)
{
    struct Case { const char* given; const char* ordered; };
    const Case cases[] = {
        { "L C R Ls Rs LFE", "L R C LFE LS RS" },
        { "rss lsr R l", "L R RSS LSR" },
        { "L R Mystery", "L R" },
        { "L l L", "L" },
        { "Lsr Rsr Lss Rss", "LSS RSS LSR RSR" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (orderChannelNames (juce::StringArray::fromTokens (c.given, " ", "")).joinIntoString (" "), juce::String (c.ordered))
            << c.given;
}
