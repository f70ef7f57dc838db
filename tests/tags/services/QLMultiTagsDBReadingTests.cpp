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

namespace
{
/** The facet tree of a store as compact text: family(tag:count[child:count ...] ...). */
juce::String describeTree (const juce::var& tree)
{
    juce::StringArray families;
    for (const auto& family : *tree.getArray())
    {
        juce::StringArray nodes;
        for (const auto& node : *family["items"].getArray())
        {
            auto text = node["tag_name"].toString() + ":" + node["recordcount"].toString();
            if (const auto* children = node["items"].getArray())
            {
                juce::StringArray inner;
                for (const auto& child : *children)
                    inner.add (child["tag_name"].toString() + ":" + child["recordcount"].toString());
                text << "[" << inner.joinIntoString (" ") << "]";
            }
            nodes.add (text);
        }
        families.add (family["tag_type"].toString() + "(" + nodes.joinIntoString (" ") + ")");
    }
    return families.joinIntoString (" ");
}

/** Ambience {1}, Ambience>Hall {2,3}, Ambience>Room {4}; Number 9, 10, 100; Tempo 9, 10, 100. */
struct TreeTags
{
    TreeTags()
    {
        write();
        EXPECT_TRUE (tags.loadFile (folder.get(), "tree.sqlite").wasOk());
    }

    void write()
    {
        QLMultiTagsDB writer;
        writer.open (folder.get(), "tree.sqlite");
        writer.addTag ("Category", "Ambience", 1);
        writer.addTag ("Category", "Ambience>Hall", 2);
        writer.addTag ("Category", "Ambience>Hall", 3);
        writer.addTag ("Category", "Ambience>Room", 4);
        for (auto* family : { "Number", "Tempo" })
            for (auto* key : { "9", "10", "100" })
                writer.addTag (family, key, 5);
        writer.saveTables();
    }

    TempFolder folder;
    QLMultiTagsDB tags;
};
}

TEST (MultiTagsReading, FacetTreesNestSubTagsAndOrderNaturallyExceptTempo)
{
    TreeTags t;
    juce::var tree;
    t.tags.buildFacetTree (tree, {}, false);
    EXPECT_EQ (describeTree (tree), "Category(Ambience:4[Hall:2 Room:1]) Number(9:1 10:1 100:1) Tempo(10:1 100:1 9:1)");

    // A filter counts within it and leaves out what it does not meet.
    juce::BigInteger filter;
    filter.setBit (2);
    t.tags.buildFacetTree (tree, filter, false);
    EXPECT_EQ (describeTree (tree), "Category(Ambience:1[Hall:1])");
    filter.clear();
    filter.setBit (9);
    t.tags.buildFacetTree (tree, filter, false);
    EXPECT_EQ (tree.size(), 0);

    // The selection's tree lies within the restriction.
    auto restriction = boost::make_shared<juce::BigInteger>();
    restriction->setBit (3);
    restriction->setBit (4);
    t.tags.setRestriction (restriction);
    juce::var selected (juce::Array<juce::var> {});
    t.tags.getFacetTree (juce::JSON::parse (R"([{"tag_type":"Category","keypath":"Ambience>Room","root":1}])"), selected, false);
    EXPECT_EQ (describeTree (selected), "Category(Ambience:1[Room:1])");
}

TEST (MultiTagsReading, PrefixSearchFindsTagsAndSubTagsIgnoringCaseLastFirst)
{
    TreeTags t;
    juce::var tree;
    t.tags.buildFacetTree (tree, {}, false);

    const auto found = QLMultiTagsDB::findTagsByPrefix (tree, "ha");
    ASSERT_EQ (found.size(), 1);
    EXPECT_EQ (found[0]["keypath"].toString(), "Ambience>Hall");

    const auto ones = QLMultiTagsDB::findTagsByPrefix (tree, "1");
    ASSERT_EQ (ones.size(), 4);
    EXPECT_EQ (ones[0]["tag_type"].toString(), "Tempo");   // Tempo 100, the last visited

    EXPECT_TRUE (QLMultiTagsDB::findTagsByPrefix (tree, "zz").isVoid());
    EXPECT_TRUE (QLMultiTagsDB::findTagsByPrefix (juce::var(), "").isVoid());
}
