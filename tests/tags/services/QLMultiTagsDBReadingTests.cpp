#include "QLTestSupport.h"

#include "tags/services/QLMultiTagsDB.h"

#include <boost/make_shared.hpp>

using namespace qltest;

namespace
{
/** A file written by the building side: Category doors {1,2,3} and rain {4,5}; Mood dark {2,4}. */
struct WrittenTags
{
    WrittenTags()
    {
        QLMultiTagsDB writer;
        writer.open (folder.get(), "lib.sqlite");
        for (int id : { 1, 2, 3 })
            writer.addTag ("Category", "doors", id);
        for (int id : { 4, 5 })
            writer.addTag ("Category", "rain", id);
        for (int id : { 2, 4 })
            writer.addTag ("Mood", "dark", id);
        writer.saveTables();
    }

    TempFolder folder;
};

juce::String idsOf (const juce::BigInteger& ids)
{
    juce::StringArray list;
    for (int bit = ids.findNextSetBit (0); bit >= 0; bit = ids.findNextSetBit (bit + 1))
        list.add (juce::String (bit));
    return list.joinIntoString (",");
}
}

TEST (MultiTagsReading, AMissingFileOrOneWithoutFamiliesFailsWithItsReason)
{
    TempFolder folder;
    QLMultiTagsDB tags;
    const auto missing = tags.loadFile (folder.get(), "none.sqlite");
    EXPECT_EQ (missing.getErrorMessage(), "File not found:" + folder.child ("MultiTags").getChildFile ("none.sqlite").getFullPathName());

    QLMultiTagsDB empty;
    empty.open (folder.get(), "empty.sqlite");
    empty.saveTables();
    EXPECT_EQ (tags.loadFile (folder.get(), "empty.sqlite").getErrorMessage(), "no entries");
}

TEST (MultiTagsReading, QueriesCombineTheLoadedTagsWithinTheRestriction)
{
    WrittenTags written;
    QLMultiTagsDB tags;
    ASSERT_TRUE (tags.loadFile (written.folder.get(), "lib.sqlite").wasOk());
    ASSERT_EQ (tags.getFamilies().size(), 2u);

    // The restriction starts the running set: a first tag with "root" 1 narrows it, any other
    // element widens it.
    const struct { const char* query; const char* all; int allCount, restrictedCount; } cases[] = {
        { R"([{"tag_type":"Category","keypath":"doors","root":1}])",                                  "1,2,3",     3, 1 },
        { R"([{"tag_type":"Category","keypath":"doors"}])",                                           "1,2,3",     3, 4 },
        { R"([{"tag_type":"Category","keypath":"doors"},{"tag_type":"Mood","keypath":"dark","root":1}])", "2",   1, 2 },
        { R"([{"tag_type":"Category","keypath":"doors"},{"tag_type":"Category","keypath":"rain"}])",   "1,2,3,4,5", 5, 5 },
        { R"([{"tableid":0,"items":[{"tag_type":"Mood","keypath":"dark"}]}])",                        "2,4",       2, 2 },
        // An unknown tag ends the evaluation with what was found so far.
        { R"([{"tag_type":"Category","keypath":"rain"},{"tag_type":"Category","keypath":"bells"}])",  "4,5",       2, 3 },
        { R"([{"tag_type":"Colour","keypath":"red"}])",                                                "",          0, 2 },
    };

    auto restriction = boost::make_shared<juce::BigInteger>();
    restriction->setBit (2);
    restriction->setBit (4);

    for (const auto& c : cases)
    {
        const auto query = juce::JSON::parse (c.query);
        tags.setRestriction (nullptr);
        EXPECT_EQ (idsOf (*tags.matchQuery (query, true)), c.all) << c.query;
        EXPECT_EQ (tags.countMatches (query), c.allCount) << c.query;

        tags.setRestriction (restriction);
        EXPECT_EQ (idsOf (*tags.matchQuery (query, false)), c.all) << c.query;
        EXPECT_EQ (tags.countMatches (query), c.restrictedCount) << c.query;
    }

    EXPECT_EQ (tags.countMatches (juce::var (juce::Array<juce::var>())), 0);
}
