/*
 * Builds the tag index from a map of presets and checks it from three sides: the raw tables, the
 * search result and the tag menu. A test first fills the map, and rebuildIndex then creates the
 * rows and writes each preset's id back into the map. Search answers with a set of bits whose
 * positions are those ids, so the helpers turn bits and paths into sorted id lists that can be
 * compared. Ids are only meaningful after a rebuild.
 */
#include "../PresetFileFixtures.h"

#include "database/sqlite/QLSQLite.h"
#include "sampler/presets/tags/QLSamplerPresetTagSearcher.h"

namespace
{
using namespace qlpresettest;

struct TagIndexFixture : ::testing::Test
{
    PresetInfoMap presets { 101 };
    QLSamplerPresetTagSearcher searcher;

    // The id starts at -1 and is replaced by the rebuild. A preset with void tags is entered with
    // an empty uuid, whatever the caller passed.
    void add (const juce::String& path, const juce::var& tags, const juce::String& uuid = "0123456789abcdef0123456789abcdef")
    {
        presets.set (path, { -1, tags, tags.isVoid() ? juce::String() : uuid });
    }

    juce::StringArray rows (const juce::String& sql)
    {
        juce::StringArray values;
        auto statement = searcher.getDatabase()->prepare (sql);
        // A statement that fails gives an empty list, which does not match an expected count such
        // as "0".
        if (statement == nullptr || statement->execute().isNotEmpty())
            return values;
        for (auto row = statement->fetchRow(); ! row.empty(); row = statement->fetchRow())
            values.add (sqliteRowGetString (row, 0));
        return values;
    }

    static juce::var selection (const juce::String& family, const juce::String& value)
    {
        // The var holds a counted reference to the object, so nothing has to delete it.
        auto* element = new juce::DynamicObject();
        element->setProperty ("key", family);
        element->setProperty ("value", value);
        return juce::Array<juce::var> { juce::var (element) };
    }

    juce::Array<int> found (const juce::String& family, const juce::String& value)
    {
        juce::Array<int> ids;
        // No match comes back as a null set and turns into an empty list here. Otherwise the loop
        // visits the set bits from low to high until -1 says there are none left.
        if (auto set = searcher.search (selection (family, value)))
            for (int bit = set->findNextSetBit (0); bit >= 0; bit = set->findNextSetBit (bit + 1))
                ids.add (bit);
        return ids;
    }

    juce::Array<int> idsOf (std::initializer_list<const char*> paths)
    {
        juce::Array<int> ids;
        for (auto* path : paths)
            ids.add (idOf (path));
        // Sorted because found() yields ids in ascending order, while the order in which the
        // rebuild numbers the presets is not assumed.
        ids.sort();
        return ids;
    }

    int idOf (const juce::String& path)  { return presets[path].id; }
};

TEST_F (TagIndexFixture, AnEmptyMapGivesEmptyTablesNoMatchesAndTheEmptyStoresMenu)
{
    searcher.rebuildIndex (presets);
    for (const char* table : { "presets", "tags", "tagshash" })
        EXPECT_EQ (rows (juce::String ("select count(*) from `") + table + "`").joinIntoString (""), "0") << table;
    EXPECT_EQ (searcher.search (selection ("Category", "BELLS")), nullptr);
    const auto menu = searcher.getTagMenu ({});
    EXPECT_TRUE (menu.isArray());
    EXPECT_EQ (menu.size(), 0);
}

TEST_F (TagIndexFixture, PresetsGetRowsAndIdsAndSharedTagsOneTagRow)
{
    add ("/lib/untagged.fe88", {});
    add ("/lib/a.fe88", tagObject ({ { "Category", "BELLS" } }));
    add ("/lib/b.fe88", tagObject ({ { "Category", "BELLS" }, { "Mood", "BELLS" } }));
    searcher.rebuildIndex (presets);

    EXPECT_EQ (rows ("select count(*) from `presets`").joinIntoString (""), "3");
    EXPECT_EQ (rows ("select `uuid` from `presets` where `path` = '/lib/untagged.fe88'").joinIntoString (","), "");
    EXPECT_GT (idOf ("/lib/untagged.fe88"), 0);
    // A preset without tags still gets a row and an id, but no entry that links it to a tag.
    EXPECT_EQ (rows ("select count(*) from `tagshash` where `ids` = " + juce::String (idOf ("/lib/untagged.fe88"))).joinIntoString (""), "0");

    // One name under two types is two tags; one tag on two presets is two hash rows.
    EXPECT_EQ (rows ("select `tag_type` || ':' || `tag_name` from `tags` order by 1").joinIntoString (","), "Category:BELLS,Mood:BELLS");
    EXPECT_EQ (rows ("select count(*) from `tagshash` left join `tags` on `tags`.recid = `tagshash`.id where `tag_type` = 'Category'")
                   .joinIntoString (""), "2");

    EXPECT_EQ (found ("Category", "BELLS"), idsOf ({ "/lib/a.fe88", "/lib/b.fe88" }));
    // The search is in lower case and the stored tag in capitals, so the match does not depend on
    // case. Only the Mood tag is hit, though the Category tag has the same name.
    EXPECT_EQ (found ("Mood", "bells"), (juce::Array<int> { idOf ("/lib/b.fe88") }));

    const auto menu = searcher.getTagMenu ({});
    ASSERT_EQ (menu.size(), 2);
    EXPECT_EQ (menu[0]["type"].toString(), "Category");
    EXPECT_EQ (menu[0]["items"][0]["tag_name"].toString(), "BELLS");
    EXPECT_EQ ((int) menu[0]["items"][0]["recordcount"], 2);
    // Given a selection, the menu counts just the presets that match it: BELLS drops from 2 to 1
    // because only b.fe88 has the Mood tag.
    EXPECT_EQ (searcher.getTagMenu (selection ("Mood", "BELLS"))[0]["items"][0]["recordcount"].toString(), "1");
}

TEST_F (TagIndexFixture, ASecondRebuildStartsTheIdsAgainAndReflectsOnlyTheNewContent)
{
    add ("/lib/a.fe88", tagObject ({ { "Category", "BELLS" } }));
    add ("/lib/b.fe88", tagObject ({ { "Category", "DOORS" } }));
    searcher.rebuildIndex (presets);
    juce::Array<int> firstIds { idOf ("/lib/a.fe88"), idOf ("/lib/b.fe88") };

    // Setting the same path replaces the entry and puts its id back to -1, while a.fe88 still
    // carries the id from the first rebuild.
    presets.set ("/lib/b.fe88", { -1, tagObject ({ { "Category", "GUNS" } }), "fedcba9876543210fedcba9876543210" });
    searcher.rebuildIndex (presets);

    juce::Array<int> ids { idOf ("/lib/a.fe88"), idOf ("/lib/b.fe88") };
    ids.sort();
    // With two presets the ids are 1 and 2 again; numbering that carried on would give 3 and 4.
    EXPECT_EQ (ids, (juce::Array<int> { 1, 2 }));
    firstIds.sort();
    EXPECT_EQ (firstIds, ids);
    EXPECT_TRUE (found ("Category", "DOORS").isEmpty());
    EXPECT_EQ (found ("Category", "GUNS"), (juce::Array<int> { idOf ("/lib/b.fe88") }));
    // BELLS and GUNS remain, so the row for DOORS did not outlive the rebuild.
    EXPECT_EQ (rows ("select count(*) from `tags`").joinIntoString (""), "2");
}

TEST_F (TagIndexFixture, AValueEndingInAStarMatchesTheWholeBranch)
{
    add ("/lib/jets.fe88", tagObject ({ { "Category", "AIRCRAFT>JETS" } }));
    add ("/lib/props.fe88", tagObject ({ { "Category", "AIRCRAFT>PROPS" } }));
    add ("/lib/bells.fe88", tagObject ({ { "Category", "BELLS" } }));
    searcher.rebuildIndex (presets);

    // The star matches whatever follows AIRCRAFT, so both sub-branches are found and BELLS is not.
    // Without a star, as in the next check, the full path has to match.
    EXPECT_EQ (found ("Category", "AIRCRAFT*"), idsOf ({ "/lib/jets.fe88", "/lib/props.fe88" }));
    EXPECT_EQ (found ("Category", "AIRCRAFT>JETS"), (juce::Array<int> { idOf ("/lib/jets.fe88") }));

    const auto menu = searcher.getTagMenu ({});
    // The part before the > becomes the parent entry, which has no preset tagged with it directly.
    // Its children carry the full path in keypath.
    const auto aircraft = menu[0]["items"][0];
    EXPECT_EQ (aircraft["tag_name"].toString(), "AIRCRAFT");
    EXPECT_EQ (aircraft["items"].size(), 2);
    EXPECT_EQ (aircraft["items"][0]["keypath"].toString(), "AIRCRAFT>JETS");
}

TEST_F (TagIndexFixture, HostileTagTypesAreQuotedFoundAndInjectNothing)
{
    // The texts hold characters that have a meaning in SQL: a backtick ends a quoted name, a
    // single quote ends a string and a semicolon ends a statement. If one got through unquoted, a
    // table would be lost or a statement would fail.
    const juce::StringArray hostile { "Cat`egory", "Mood'; DROP TABLE presets; --", "Semi;colon \"quoted\"", "x` (a); DROP TABLE `tags" };
    for (int i = 0; i < hostile.size(); ++i)
    {
        auto* tags = new juce::DynamicObject();
        // Each type gets a value of its own, VALUE0 to VALUE3, so a search that hits the wrong
        // type shows up as a wrong id.
        tags->setProperty (juce::Identifier (hostile[i]), "VALUE" + juce::String (i));
        add ("/lib/p" + juce::String (i) + ".fe88", juce::var (tags));
    }
    // Types naming the index's own tables are left out rather than written over them.
    add ("/lib/own.fe88", tagObject ({ { "presets", "X" }, { "tags", "Y" }, { "tagshash", "Z" }, { "Category", "BELLS" } }));

    // The capture has to exist before the rebuild, as SQL errors are looked for in the log lines.
    qltest::LogCapture log;
    searcher.rebuildIndex (presets);

    for (const auto& line : log.lines())
        EXPECT_FALSE (line.containsIgnoreCase ("sql error")) << line;
    EXPECT_EQ (rows ("select count(*) from `presets`").joinIntoString (""), "5");
    // Four tags come from the odd types and one is Category:BELLS. The three types named after the
    // index's tables add no row, though their preset is still indexed.
    EXPECT_EQ (rows ("select count(*) from `tags`").joinIntoString (""), "5");

    for (int i = 0; i < hostile.size(); ++i)
        EXPECT_EQ (found (hostile[i], "VALUE" + juce::String (i)), (juce::Array<int> { idOf ("/lib/p" + juce::String (i) + ".fe88") }))
            << hostile[i];
    EXPECT_EQ (found ("Category", "BELLS"), (juce::Array<int> { idOf ("/lib/own.fe88") }));
    // One menu group for each type that was indexed: the four odd ones and Category.
    EXPECT_EQ (searcher.getTagMenu ({}).size(), 5);
}
}
