/*
 * Checks the reading side of the tag store: loading a written file, combining tags by query,
 * building trees of tags with counts, and searching those trees by prefix. The fixtures write a
 * small file with one store, which opens, adds and then saves, and the tests load it into another.
 * Query results and trees are turned into compact text, so a whole result is compared in one line.
 * A restriction set on a store stays until it is replaced and narrows counts and selected trees.
 * The last test compares a loaded store under a memory budget with one built in memory.
 */
#include "QLTestSupport.h"

#include "tags/multitags/QLMultiTagsDB.h"

#include <boost/make_shared.hpp>

using namespace qltest;

namespace
{
/** A file written by the building side: Category doors {1,2,3} and rain {4,5}; Mood dark {2,4}. */
struct WrittenTags
{
    // The order matters: open starts an empty file, addTag collects in memory and saveTables
    // writes. The writer is gone when the constructor ends, before a test opens the file.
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
    // Ids come out in ascending order, so equal sets give equal texts. An empty set gives "",
    // which is also how the query table writes a query that matches nothing.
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
    // The reason names the full path inside the MultiTags subfolder, with no blank after the
    // colon.
    EXPECT_EQ (missing.getErrorMessage(), "File not found:" + folder.child ("MultiTags").getChildFile ("none.sqlite").getFullPathName());

    QLMultiTagsDB empty;
    // Saving without any tag still leaves a file, so loading gets past the check for a missing
    // file and fails for the lack of families.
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

    // The first element starts the set, "root" 1 narrows it and other elements widen it; the
    // restriction is a final AND, so no element reaches records outside it.
    const struct { const char* query; const char* all; int allCount, restrictedCount; } cases[] = {
        { R"([{"tag_type":"Category","keypath":"doors","root":1}])",                                  "1,2,3",     3, 1 },
        { R"([{"tag_type":"Category","keypath":"doors"}])",                                           "1,2,3",     3, 1 },
        { R"([{"tag_type":"Category","keypath":"doors"},{"tag_type":"Mood","keypath":"dark","root":1}])", "2",   1, 1 },
        { R"([{"tag_type":"Category","keypath":"doors"},{"tag_type":"Category","keypath":"rain"}])",   "1,2,3,4,5", 5, 2 },
        { R"([{"tableid":0,"items":[{"tag_type":"Mood","keypath":"dark"}]}])",                        "2,4",       2, 2 },
        // An unknown tag is passed over; the set found so far stands.
        { R"([{"tag_type":"Category","keypath":"rain"},{"tag_type":"Category","keypath":"bells"}])",  "4,5",       2, 1 },
        { R"([{"tag_type":"Colour","keypath":"red"}])",                                                "",          0, 0 },
        // Disjoint tags ANDed stay empty: a later tag does not start the set again.
        { R"([{"tag_type":"Category","keypath":"doors","root":1},{"tag_type":"Category","keypath":"rain","root":1},{"tag_type":"Mood","keypath":"dark","root":1}])", "", 0, 0 },
        // "tableid" 0 with items gives only the items' set, ANDed in.
        { R"([{"tag_type":"Category","keypath":"doors"},{"tableid":0,"items":[{"tag_type":"Mood","keypath":"dark"},{"tag_type":"Category","keypath":"rain"}]}])", "2", 1, 1 },
        // A tag said to exist whose family is unknown ends the evaluation.
        { R"([{"tag_type":"Category","keypath":"rain"},{"tableid":5,"tag_type":"Colour","keypath":"red"},{"tag_type":"Category","keypath":"doors"}])", "4,5", 2, 1 },
        { R"([{"tableid":5,"tag_type":"Colour","keypath":"red"},{"tag_type":"Category","keypath":"doors"}])", "", 0, 0 },
    };

    // With {2,4} as the restriction, doors {1,2,3} counts 1, rain {4,5} counts 1, and both
    // together count 2.
    auto restriction = boost::make_shared<juce::BigInteger>();
    restriction->setBit (2);
    restriction->setBit (4);

    for (const auto& c : cases)
    {
        const auto query = juce::JSON::parse (c.query);
        // The previous case left its restriction set, so it has to be taken away before the
        // unrestricted checks.
        tags.setRestriction (nullptr);
        EXPECT_EQ (idsOf (*tags.matchQuery (query, true)), c.all) << c.query;
        EXPECT_EQ (tags.countMatches (query), c.allCount) << c.query;

        tags.setRestriction (restriction);
        // With false, matchQuery leaves the restriction out and gives the full set again, while
        // countMatches on the next line applies it. That is why the two expectations differ.
        EXPECT_EQ (idsOf (*tags.matchQuery (query, false)), c.all) << c.query;
        EXPECT_EQ (tags.countMatches (query), c.restrictedCount) << c.query;
    }

    // An empty query counts nothing and matches the restriction's copy when asked.
    const juce::var none (juce::Array<juce::var> {});
    EXPECT_EQ (tags.countMatches (none), 0);
    auto copy = tags.matchQuery (none, true);
    EXPECT_EQ (idsOf (*copy), "2,4");
    // The result has to be an object of its own: a caller that changes it must not alter the
    // restriction held by the store.
    EXPECT_NE (copy.get(), restriction.get());
    // With false there is nothing to fall back on, so an empty query gives an empty set, not a
    // null pointer.
    EXPECT_EQ (idsOf (*tags.matchQuery (none, false)), "");
}

namespace
{
/** The facet tree of a store as compact text: family(tag:count[child:count ...] ...). */
juce::String describeTree (const juce::var& tree)
{
    juce::StringArray families;
    // The tree must be an array, even if empty: getArray gives null for any other value and is
    // dereferenced here.
    for (const auto& family : *tree.getArray())
    {
        juce::StringArray nodes;
        for (const auto& node : *family["items"].getArray())
        {
            auto text = node["tag_name"].toString() + ":" + node["recordcount"].toString();
            // A leaf has no "items", so getArray gives null and the text has no brackets, as in
            // "9:1".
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
        // The file must be written before loadFile runs in the next step, which fills the member
        // store that the tests query.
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
        // All six tags hold only id 5, so each counts 1, and a filter without 5 removes both
        // families as a whole.
        for (auto* family : { "Number", "Tempo" })
            for (auto* key : { "9", "10", "100" })
                writer.addTag (family, key, 5);
        writer.saveTables();
    }

    // Declared before the store, so it is destroyed after it and the folder outlives the
    // connection to its file.
    TempFolder folder;
    QLMultiTagsDB tags;
};
}

TEST (MultiTagsReading, FacetTreesNestSubTagsAndOrderNaturallyExceptTempo)
{
    TreeTags t;
    juce::var tree;
    // An empty filter means no filter at all, not a filter that nothing passes.
    t.tags.buildFacetTree (tree, {}, false);
    // Ambience counts 4: its own record, two from Hall and one from Room. Number is ordered by
    // value, 9, 10, 100, while Tempo is ordered as text, 10, 100, 9.
    EXPECT_EQ (describeTree (tree), "Category(Ambience:4[Hall:2 Room:1]) Number(9:1 10:1 100:1) Tempo(10:1 100:1 9:1)");

    // A filter counts within it and leaves out what it does not meet.
    juce::BigInteger filter;
    // Of Hall's {2,3} only 2 passes; Ambience itself, with {1}, stays in the tree only as the
    // parent and counts its child's record.
    filter.setBit (2);
    t.tags.buildFacetTree (tree, filter, false);
    EXPECT_EQ (describeTree (tree), "Category(Ambience:1[Hall:1])");
    filter.clear();
    filter.setBit (9);
    // The same variable is used for each build: a build replaces the tree that was there and does
    // not add to it.
    t.tags.buildFacetTree (tree, filter, false);
    EXPECT_EQ (tree.size(), 0);

    // The selection's tree lies within the restriction.
    auto restriction = boost::make_shared<juce::BigInteger>();
    restriction->setBit (3);
    restriction->setBit (4);
    t.tags.setRestriction (restriction);
    juce::var selected (juce::Array<juce::var> {});
    // Room {4} lies within the restriction {3,4}. Hall also has a record in the restriction, 3,
    // but the query does not select it, so Hall is left out.
    t.tags.getFacetTree (juce::JSON::parse (R"([{"tag_type":"Category","keypath":"Ambience>Room","root":1}])"), selected, false);
    EXPECT_EQ (describeTree (selected), "Category(Ambience:1[Room:1])");
}

TEST (MultiTagsReading, PrefixSearchFindsTagsAndSubTagsIgnoringCaseLastFirst)
{
    TreeTags t;
    juce::var tree;
    t.tags.buildFacetTree (tree, {}, false);

    // The prefix is compared with a sub-tag's own name, not with the whole path, so "ha" finds
    // "Ambience>Hall" although the path begins with "Am".
    const auto found = QLMultiTagsDB::findTagsByPrefix (tree, "ha");
    ASSERT_EQ (found.size(), 1);
    EXPECT_EQ (found[0]["keypath"].toString(), "Ambience>Hall");

    const auto ones = QLMultiTagsDB::findTagsByPrefix (tree, "1");
    // The four are 10 and 100 from Number and the same two from Tempo. Tempo is visited in the
    // order 10, 100, 9, so 100 is its last match and comes first.
    ASSERT_EQ (ones.size(), 4);
    EXPECT_EQ (ones[0]["tag_type"].toString(), "Tempo");   // Tempo 100, the last visited

    // No match gives a void value and not an empty array, so a caller has to test for that before
    // indexing. A void tree gives the same.
    EXPECT_TRUE (QLMultiTagsDB::findTagsByPrefix (tree, "zz").isVoid());
    EXPECT_TRUE (QLMultiTagsDB::findTagsByPrefix (juce::var(), "").isVoid());
}

namespace
{
/** A store loaded from tags written with the given (family, key, id) triples. */
struct LoadedTags
{
    // The inner block ends the writer's life before the file is loaded, so the tags come from what
    // was saved. The triples may be given in any order.
    LoadedTags (std::initializer_list<std::tuple<const char*, const char*, int>> tagsToWrite)
    {
        {
            QLMultiTagsDB writer;
            writer.open (folder.get(), "t.sqlite");
            for (auto& [family, key, id] : tagsToWrite)
                writer.addTag (family, key, id);
            writer.saveTables();
        }
        EXPECT_TRUE (tags.loadFile (folder.get(), "t.sqlite").wasOk());
    }

    TempFolder folder;
    QLMultiTagsDB tags;
};

juce::String describeTagTree (const juce::var& tree)
{
    juce::StringArray families;
    for (const auto& family : *tree.getArray())
    {
        juce::StringArray nodes;
        for (const auto& node : *family["items"].getArray())
        {
            // The "#" marks a node with an id of its own. A parent that is present only because of
            // its sub-tags has neither id nor count, and reads "Ambience:".
            auto text = node["tag_name"].toString() + ":" + node["recordcount"].toString() + (node.hasProperty ("id") ? "#" : "");
            if (const auto* children = node["items"].getArray())
            {
                juce::StringArray inner;
                // The path is added after "=" because the node's name is only the last part: Hall
                // appears as "Hall:1=Ambience>Hall".
                for (const auto& child : *children)
                    inner.add (child["tag_name"].toString() + ":" + child["recordcount"].toString() + "=" + child["keypath"].toString());
                text << "[" << inner.joinIntoString (" ") << "]";
            }
            nodes.add (text);
        }
        // The family's name is read from "type" here, where describeTree reads "tag_type".
        families.add (family["type"].toString() + "(" + nodes.joinIntoString (" ") + ")");
    }
    return families.joinIntoString (" ");
}
}

TEST (MultiTagsReading, TagTreesNestSubTagsUnderTheRootsOwnNode)
{
    LoadedTags t ({ { "Category", "Ambience>Room", 4 }, { "Category", "Ambience", 1 }, { "Category", "Ambience>Hall", 2 },
                    { "Category", "Ambience>Hall", 3 }, { "Tempo", "9", 1 }, { "Tempo", "10", 1 }, { "Tempo", "100", 1 } });

    const auto tree = t.tags.getTagTree ({});
    // Unlike in the facet tree, Ambience counts only its own record here, 1 and not 4. The tags
    // were written in mixed order, but Hall still comes before Room.
    EXPECT_EQ (describeTagTree (tree), "Category(Ambience:1#[Hall:2=Ambience>Hall Room:1=Ambience>Room]) Tempo(10:1# 100:1# 9:1#)");
    EXPECT_EQ ((int) tree[0]["items"][0]["id"], t.tags.findTagId ("Category", "Ambience"));

    juce::BigInteger filter;
    filter.setBit (3);
    // Record 3 belongs to Hall alone. Ambience does not pass the filter with its own {1}, so it is
    // a bare parent without count or id.
    EXPECT_EQ (describeTagTree (t.tags.getTagTree (filter)), "Category(Ambience:[Hall:1=Ambience>Hall])");
    filter.clear();
    filter.setBit (50);
    EXPECT_EQ (t.tags.getTagTree (filter).size(), 0);
}

TEST (MultiTagsReading, FacetParentsCountTheirChildrenInEitherVisitingOrder)
{
    // Keys are visited in key order: " Ambience>..." (a blank first) before "Ambience".
    LoadedTags childrenFirst ({ { "Category", " Ambience>Hall", 2 }, { "Category", " Ambience>Room", 3 }, { "Category", "Ambience", 1 } });
    juce::var tree;
    childrenFirst.tags.buildFacetTree (tree, {}, false);
    // The blank is trimmed from the root's name, so both sub-tags share one parent that counts 2.
    // The tag "Ambience" is visited after them and gets a second node of the same name with its
    // own count, 1.
    EXPECT_EQ (describeTree (tree), "Category(Ambience:2[Hall:1 Room:1] Ambience:1)");

    LoadedTags rootFirst ({ { "Category", "Ambience", 1 }, { "Category", "Ambience>Hall", 2 }, { "Category", "Ambience>Room", 3 } });
    rootFirst.tags.buildFacetTree (tree, {}, false);
    // Here the root's node exists before its sub-tags are visited, so they join it and it counts 1
    // + 1 + 1 = 3.
    EXPECT_EQ (describeTree (tree), "Category(Ambience:3[Hall:1 Room:1])");
}

TEST (MultiTagsReading, AQueryThatMatchesNothingGivesAnEmptyTree)
{
    TreeTags t;
    juce::var tree (juce::Array<juce::var> {});
    // Ambience {1} and Room {4} have no record in common, so the selection is empty. Passing that
    // empty set to buildFacetTree as a filter would mean no filter and give the whole tree, so
    // getFacetTree must tell the two cases apart.
    t.tags.getFacetTree (juce::JSON::parse (R"([{"tag_type":"Category","keypath":"Ambience","root":1},{"tag_type":"Category","keypath":"Ambience>Room","root":1}])"),
                         tree, false);
    ASSERT_TRUE (tree.isArray());
    EXPECT_EQ (tree.size(), 0);

    // An empty query gives the tree within the restriction.
    auto restriction = boost::make_shared<juce::BigInteger>();
    restriction->setBit (4);
    t.tags.setRestriction (restriction);
    juce::var restricted (juce::Array<juce::var> {});
    t.tags.getFacetTree (juce::var (juce::Array<juce::var> {}), restricted, false);
    // Only record 4 is left by the restriction, so Room is the one sub-tag and Ambience counts it
    // alone.
    EXPECT_EQ (describeTree (restricted), "Category(Ambience:1[Room:1])");
}

TEST (MultiTagsReading, TheUnfilteredTreeWithIdsIsServedFromTheCacheAsDeepCopies)
{
    TreeTags t;
    juce::var first, second;
    t.tags.buildFacetTree (first, {}, true);
    // This changes the object inside the returned tree. A juce::var shares its object when copied,
    // so a shallow copy would carry the new name into the cache and the second build would show
    // it.
    first[0]["items"][0].getDynamicObject()->setProperty ("tag_name", "changed");
    t.tags.buildFacetTree (second, {}, true);
    EXPECT_EQ (second[0]["items"][0]["tag_name"].toString(), "Ambience");
    EXPECT_EQ (second[0]["type"].toString(), "Category");

    // Adding a tag leaves the cache; clear and loadAll empty it.
    t.tags.addTag ("Category", "Bells", 7);
    t.tags.buildFacetTree (second, {}, true);
    // Bells is in the store by now, but the tree still comes from the cache and shows Ambience
    // alone. Code that adds tags cannot expect this tree to follow.
    EXPECT_EQ (second[0]["items"].size(), 1);

    // Reloading drops the cached tree, so the build after the next addTag starts afresh and
    // includes both Ambience and Bells.
    t.tags.loadAll();
    t.tags.addTag ("Category", "Bells", 7);
    t.tags.buildFacetTree (second, {}, true);
    EXPECT_EQ (second[0]["items"].size(), 2);

    t.tags.clear();
    t.tags.buildFacetTree (second, {}, true);
    // No families are left after clear, and a tree served from the cache would still have one or
    // more.
    EXPECT_EQ (second.size(), 0);
}

TEST (MultiTagsReading, PrefixSearchOverTheBrowsersFamilyObjects)
{
    LoadedTags t ({ { "Category", "Ambience", 1 }, { "Category", "AMBIENT", 2 }, { "Category", "Bells", 3 } });
    juce::var tree;
    t.tags.buildFacetTree (tree, {}, false);
    // Case is ignored in the comparison, so "am" finds both spellings, and Bells is passed over.
    const auto found = QLMultiTagsDB::findTagsByPrefix (tree, "am");
    ASSERT_EQ (found.size(), 2);
    // Natural order visits Ambience before AMBIENT; the last visited comes first.
    EXPECT_EQ (found[0]["tag_name"].toString(), "AMBIENT");
    EXPECT_EQ (found[1]["tag_name"].toString(), "Ambience");
}

namespace
{
/** 240 tags in two families over records 0..5999 (a few hundred records each, some of them
    sub-tags), written to lib.sqlite; the same tags in a store of its own are the truth to
    compare with. */
struct ManyTags
{
    ManyTags()
    {
        truth.openInMemory();
        // The fixed seed gives the same tags on every run, so a failure can be repeated.
        juce::Random random (7);
        for (int tag = 0; tag < 240; ++tag)
        {
            const auto family = tag % 3 == 0 ? "Mood" : "Category";
            // Every fifth tag is a sub-tag of Room. Tag 10 is "Room>10" in Category, tag 1 is
            // "tag1" in Category and tag 3 is "tag3" in Mood; the combined query in the test names
            // these three.
            const auto key = (tag % 5 == 0 ? "Room>" : "tag") + juce::String (tag);
            // The highest id possible is 4999 + 999 = 5998, so 5999, which the test adds later, is
            // new to every tag.
            const int first = random.nextInt (5000);
            // Ids may be drawn more than once, so a set holds at most 150 + tag records.
            for (int n = 0; n < 150 + tag; ++n)
                truth.addTag (family, key, first + random.nextInt (1000));
        }
        QLMultiTagsDB file;
        file.open (folder.get(), "lib.sqlite");
        for (const auto& [family, entries] : truth.getFamilies())
            for (const auto& [key, entry] : *entries)
                for (int id = entry->ids->findNextSetBit (0); id >= 0; id = entry->ids->findNextSetBit (id + 1))
                    file.addTag (family, key, id);
        file.saveTables();
        truth.saveTables();   // the same row ids as the file's: both written in the same order
    }

    juce::var queryOf (const juce::String& family, const juce::String& key, int root = 0) const
    {
        // The juce::var below takes a counted reference to this object, which frees it with the
        // last var that refers to it.
        auto* element = new juce::DynamicObject();
        element->setProperty ("tag_type", family);
        element->setProperty ("keypath", key);
        element->setProperty ("root", root);
        return juce::var (juce::Array<juce::var> { juce::var (element) });
    }

    TempFolder folder;
    QLMultiTagsDB truth;
};
}

TEST (MultiTagsReading, ALoadedStoreInflatesSetsWhenUsedWithinItsBudgetAndAnswersAsTheBuiltOne)
{
    ManyTags many;
    constexpr size_t budget = 2000;   // a few sets of 125 bytes and more

    // Both rounds use the same file. The first ends by saving tag1 with 5999 in it and giving the
    // truth the same record, so the second starts with the two still in agreement.
    for (bool bounded : { false, true })
    {
        SCOPED_TRACE (bounded ? "bounded" : "default budget");
        QLMultiTagsDB tags;
        ASSERT_TRUE (tags.loadFile (many.folder.get(), "lib.sqlite").wasOk());
        EXPECT_EQ (tags.getInflatedSetBytes(), 0u) << "loading inflates nothing";
        if (bounded)
            tags.setInflatedSetBudget (budget);

        // Every tag alone, twice over (the second pass after the first has been dropped).
        for (int pass = 0; pass < 2; ++pass)
            for (const auto& [family, entries] : many.truth.getFamilies())
                for (const auto& [key, entry] : *entries)
                {
                    EXPECT_EQ (idsOf (*tags.matchQuery (many.queryOf (family, key), false)), idsOf (*entry->ids)) << key;
                    // Checked after every single query, since a store that went over the budget
                    // and shrank again later would pass a check at the end.
                    if (bounded)
                        ASSERT_LE (tags.getInflatedSetBytes(), budget);
                }

        // Combined, restricted, and the trees, with and without a filter.
        const auto combined = juce::JSON::parse (R"([{"tag_type":"Category","keypath":"tag1"},{"tag_type":"Mood","keypath":"tag3"},)"
                                                 R"({"tag_type":"Category","keypath":"Room>10","root":1}])");
        EXPECT_EQ (idsOf (*tags.matchQuery (combined, false)), idsOf (*many.truth.matchQuery (combined, false)));
        juce::BigInteger filter;
        // Takes every seventh id from 0 to 5999, 858 in all, so most tags keep only a part of
        // their records.
        for (int id = 0; id < 6000; id += 7)
            filter.setBit (id);
        // A null pointer stands for the round without a filter, which is passed on as an empty
        // set.
        const juce::BigInteger* filters[] = { &filter, nullptr };
        for (const auto* f : filters)
        {
            juce::var loadedTree, builtTree;
            tags.buildFacetTree (loadedTree, f != nullptr ? *f : juce::BigInteger(), false);
            many.truth.buildFacetTree (builtTree, f != nullptr ? *f : juce::BigInteger(), false);
            EXPECT_EQ (describeTree (loadedTree), describeTree (builtTree));
            // Comparing the whole JSON also covers ids and paths, which works because both stores
            // gave their rows the same ids.
            EXPECT_EQ (juce::JSON::toString (tags.getTagTree (f != nullptr ? *f : juce::BigInteger())),
                       juce::JSON::toString (many.truth.getTagTree (f != nullptr ? *f : juce::BigInteger())));
        }
        if (bounded)
            EXPECT_LE (tags.getInflatedSetBytes(), budget);

        // A set changed after loading is the store's own: passing the budget never drops it.
        tags.addTag ("Category", "tag1", 5999);
        // Asking for all 160 tags of the family passes far more than the budget through memory, so
        // sets that were only inflated get dropped, while the changed tag1 has to survive.
        for (const auto& [key, entry] : *many.truth.getFamilies().at ("Category"))
            tags.matchQuery (many.queryOf ("Category", key), false);
        EXPECT_TRUE (tags.matchQuery (many.queryOf ("Category", "tag1"), false)->operator[] (5999));
        // The truth gets the same record now, before the reloaded sets are compared with it and
        // before the next round.
        many.truth.addTag ("Category", "tag1", 5999);

        // Saved while most sets are only stored, and loaded again: the same sets.
        tags.saveTables();
        // Uses the connection that is already open, so loadAll reads the tables just saved without
        // opening the file by name.
        QLMultiTagsDB again (tags.getConnection());
        again.loadAll();
        for (const auto& [family, entries] : many.truth.getFamilies())
            for (const auto& [key, entry] : *entries)
                ASSERT_EQ (idsOf (*again.matchQuery (many.queryOf (family, key), false)), idsOf (*entry->ids)) << key;
    }
}
