/*
 * Exercises a regular expression object built on ICU, from compiling a pattern to finding, reading
 * groups and replacing. find() sets the subject, findNext() goes on from the last match, and
 * group(), start() and end() describe the current one. Certain patterns are cloned from a cache
 * shared by all objects; it is held through acquire and release and goes away with its last
 * holder. An object without a valid pattern finds nothing and hands text back as it was.
 */
#include "QLTestSupport.h"

#include "foundation/text/QLRegEx.h"

#include <atomic>
#include <thread>
#include <vector>

TEST (QLRegEx, EmptyPatternFindsNothingAndReplacesNothing)
{
    QLRegEx regex ("");

    EXPECT_FALSE (regex.isValid());
    EXPECT_FALSE (regex.find ("anything"));
    EXPECT_EQ (regex.replaceAll ("anything", "x", true), juce::String ("anything"));
}

TEST (QLRegEx, ReplaceAllAndFirstWithGroupReferences)
{
    // With all set to false, replacing stops after the first match: in "a1b22c" the "1" is wrapped
    // and the "22" stays.
    const struct { const char* pattern; bool caseSensitive; const char* subject; const char* replacement; bool all; const char* expected; } cases[] =
    {
        { "(\\d+)",        true,  "a1b22c",  "<$1>", true,  "a<1>b<22>c" },
        { "(\\d+)",        true,  "a1b22c",  "<$1>", false, "a<1>b22c" },
        { "x",             false, "XxX",     "y",    true,  "yyy" },
        { "x",             true,  "XxX",     "y",    true,  "XyX" },
        { ".",             true,  "ab",      "long", true,  "longlong" },   // result longer than twice the subject
        { ".",             true,  "ab",      "",     true,  "ab" },         // everything deleted: the subject
        { "(a)",           true,  "abc",     "$7",   true,  "abc" },        // a group that does not exist
        { "q",             true,  "",        "z",    true,  "" },
        { "\\s{2,}",       true,  "a    b",  " ",    true,  "a b" },
    };

    for (const auto& c : cases)
    {
        QLRegEx regex (c.pattern, c.caseSensitive);
        EXPECT_EQ (regex.replaceAll (c.subject, c.replacement, c.all), juce::String (c.expected))
            << c.pattern << " on " << c.subject;
    }
}

TEST (QLRegEx, GroupsAndOffsetsOfSuccessiveMatches)
{
    QLRegEx regex ("(\\w+)(?:=(\\d+))?");

    ASSERT_TRUE (regex.find ("gain=12 mute"));
    // The count leaves out group 0, the whole match.
    EXPECT_EQ (regex.groupCount(), 2);
    EXPECT_EQ (regex.group (0), juce::String ("gain=12"));
    EXPECT_EQ (regex.group (2), juce::String ("12"));
    // Offsets index the subject and the end is exclusive: in "gain=12" the digits fill indices 5
    // and 6.
    EXPECT_EQ (regex.start (2), 5);
    EXPECT_EQ (regex.end (2), 7);

    ASSERT_TRUE (regex.findNext());
    EXPECT_EQ (regex.group (1), juce::String ("mute"));
    // A start of -1 separates a group that took no part from one that matched empty text; group()
    // returns an empty string for this one.
    EXPECT_EQ (regex.start (2), -1);
    EXPECT_EQ (regex.group (2), juce::String());   // did not take part

    EXPECT_FALSE (regex.findNext());
}

TEST (QLRegEx, GroupTextLosesALeadingByteOrderMark)
{
    QLRegEx regex ("(.)b");
    // The dot matches U+FEFF, so the match spans two characters while the returned text has one.
    // The length of group() can therefore differ from end() minus start().
    ASSERT_TRUE (regex.find (juce::String::charToString (0xfeff) + "b"));
    EXPECT_EQ (regex.group (0), juce::String ("b"));
}

TEST (QLRegEx, CachedPatternIsClonedWhateverCaseFlagIsAsked)
{
    // The cached "([A-Z][a-z]+)" is case-sensitive; asking for it case-insensitively still gets it.
    QLRegEx cached ("([A-Z][a-z]+)", false);
    // Without regard to case the pattern would have matched all of "dogBark"; the brackets around
    // "Bark" alone show the cached flag at work.
    EXPECT_EQ (cached.replaceAll ("dogBark", "[$1]", true), juce::String ("dog[Bark]"));

    // The added x makes this a pattern the cache doesn't hold, so it is compiled afresh and the
    // requested flag counts.
    QLRegEx compiled ("([A-Z][a-z]+)x", false);
    EXPECT_EQ (compiled.replaceAll ("dogbarkx", "[$1]", true), juce::String ("[dogbark]"));
}

TEST (QLRegEx, CacheIsRecreatedAfterTheLastObjectGoes)
{
    // Acquiring directly holds the cache without any QLRegEx object. Each acquire needs its own
    // release, or the cache would outlive the last object.
    auto* first = QLRegEx::acquirePatternCache();
    ASSERT_NE (first, nullptr);
    EXPECT_NE (first->find ("\\s{2,}"), nullptr);
    EXPECT_EQ (first->find ("not cached"), nullptr);
    // From here on first may point to a deleted cache, so it isn't used again.
    QLRegEx::releasePatternCache();

    {
        QLRegEx regex ("\\s{2,}");
        EXPECT_EQ (regex.replaceAll ("a  b", "_", true), juce::String ("a_b"));
    }

    auto* again = QLRegEx::acquirePatternCache();
    ASSERT_NE (again, nullptr);
    EXPECT_NE (again->find ("(\\s.\\s)|(\\s.$)|(^.\\s)"), nullptr);
    QLRegEx::releasePatternCache();
}

TEST (QLRegEx, BadPatternIsLoggedAndLeavesTextAsItWas)
{
    // The capture must come before the object, because the constructor logs the error.
    qltest::LogCapture log;
    QLRegEx regex ("([a-z");

    EXPECT_FALSE (regex.isValid());
    EXPECT_EQ (log.lines()[0], "Error:" + juce::String ((int) U_REGEX_MISSING_CLOSE_BRACKET) + " pattern:([a-z");
    EXPECT_EQ (regex.replaceAll ("abc", "x", true), juce::String ("abc"));
    EXPECT_FALSE (regex.find ("abc"));

    // compile() hands its message back to the caller. The message ends with ICU's error code, and
    // ICU's failure codes are positive.
    const auto message = regex.compile ("(", true);
    EXPECT_TRUE (message.startsWith ("The RegEx library returned an error:")) << message;
    EXPECT_TRUE (message.getTrailingIntValue() > 0);
}

TEST (QLRegEx, CopiesShareTheSubjectAndMatchIndependently)
{
    QLRegEx original ("(\\d)");
    ASSERT_TRUE (original.find ("a1b2"));

    // The copy is taken while the original holds a match; searching with the copy must not move
    // that match, as the last check on the original shows.
    QLRegEx copy (original);
    EXPECT_TRUE (copy.find ("x9"));
    EXPECT_EQ (copy.group (1), juce::String ("9"));
    EXPECT_EQ (original.group (1), juce::String ("1"));

    QLRegEx assigned;
    assigned = original;
    EXPECT_TRUE (assigned.isValid());
    EXPECT_EQ (assigned.replaceAll ("5x6", "#", true), juce::String ("#x#"));
}

TEST (QLRegEx, CacheSurvivesObjectsComingAndGoingOnSeveralThreads)
{
    // Each thread keeps dropping its last object, so the cache is deleted and rebuilt while the
    // other threads clone from it.
    std::atomic<int> wrong { 0 };
    std::vector<std::thread> threads;

    for (int t = 0; t < 4; ++t)
        threads.emplace_back ([&wrong]
        {
            for (int i = 0; i < 200; ++i)
            {
                // The object lives for one round. Declared outside the loop, it would hold the
                // cache for the thread's whole run and no rebuild would take place.
                QLRegEx regex ("(\\D)(\\d++)", false);
                if (regex.replaceAll ("a1", "$1 $2", true) != "a 1")
                    ++wrong;
            }
        });

    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ (wrong.load(), 0);
}
