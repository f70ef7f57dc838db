#include <QLTestSupport.h>

#include "foundation/text/scanner.h"

namespace
{
/** Every call's class and token until the scanner reports the end, as "class:token" items. */
juce::StringArray scanAll (const juce::String& text)
{
    scanner tokens (text, ' ', ",-+^<>()");
    juce::StringArray calls;
    juce::String token;

    for (int guard = 0; guard < 100; ++guard)
    {
        const auto tokenClass = tokens.nextToken (token);
        if (tokenClass == scanner::endOfText)
            break;
        calls.add (juce::String (tokenClass) + ":" + token);
    }

    return calls;
}

struct ScanCase
{
    const char* text;
    const char* expected;   // the calls joined by "|"
};
}

TEST (Scanner, CutsTextIntoClassedTokens)
{
    const ScanCase cases[] = {
        { "dog cat",              "3:dog|3:cat" },
        { "dog,cat -bark",        "3:dog|3:,|3:cat|3:-|3:bark" },
        { "(a<>b)",               "3:(|3:a|3:<|3:>|3:b|3:)" },
        { "Rain* *RAIN",          "3:Rain*|3:*RAIN" },
        { "\"big, cat\" dog",     "1:big, cat|1:|3:dog" },        // the space after the quote is an empty token
        { "'a \"b' cat",          "1:a \"b|1:|3:cat" },             // the other quote is plain inside quotes
        { "{RecID<100}",          "2:RecID<100" },
        { "{open to the end",     "2:open to the end" },
        { "dog's",                "1:s" },                        // a quote restarts the token
        { "ab{c}",                "2:c" },
        { "dog  cat",             "3:dog|1:|3:cat" },             // two spaces: an empty token between
        { "",                     "" },
        { "   ",                  "1:" },
        { "dog  a",               "3:dog" },                      // the empty token near the end reads as the end
    };

    for (auto& c : cases)
        EXPECT_EQ (scanAll (c.text).joinIntoString ("|"), juce::String (c.expected)) << "text: " << c.text;
}

TEST (Scanner, ReportsFinishedOnlyAtTheRealEnd)
{
    scanner tokens ("dog  a", ' ', ",-+^<>()");
    juce::String token;

    EXPECT_EQ (tokens.nextToken (token), scanner::plainToken);
    EXPECT_EQ (token, "dog");
    EXPECT_EQ (tokens.nextToken (token), scanner::endOfText);
    EXPECT_TRUE (token.isEmpty());
    EXPECT_FALSE (tokens.isFinished());

    EXPECT_EQ (tokens.nextToken (token), scanner::plainToken);
    EXPECT_EQ (token, "a");
    EXPECT_TRUE (tokens.isFinished());
    EXPECT_EQ (tokens.nextToken (token), scanner::endOfText);
}

TEST (Scanner, StartsAtTheGivenPositionAndClearsTheOutput)
{
    scanner tokens ("skip these words", ' ', "", 11);
    juce::String token ("left over");

    EXPECT_EQ (tokens.nextToken (token), scanner::plainToken);
    EXPECT_EQ (token, "words");
    EXPECT_EQ (tokens.nextToken (token), scanner::endOfText);
    EXPECT_TRUE (token.isEmpty());
}
