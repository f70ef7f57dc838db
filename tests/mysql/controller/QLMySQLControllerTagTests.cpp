/*
 * Checks against a MySQL server how the controller turns a record's tag fields into rows, prunes
 * rows that nothing uses, and exports tags to an SQLite file. A tag is one multitags row, and
 * multitagshash ties it to records, with id pointing at the tag and ids at the record. The tests
 * write through the controller and then read the tables directly, or load the export through
 * QLMultiTagsDB. The fixture reports a failed setup in problem, so each test checks that before it
 * touches the controller.
 */
#include "MySQLRecordTestSupport.h"

#include "tags/multitags/QLMultiTagsDB.h"

namespace
{
using MySQLTags = qltest::MySQLRecordsFixture;

TEST_F (MySQLTags, TagsAreStoredLowerCaseOncePerPathWithALinkPerPiece)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;

    // Asking before anything is stored makes the controller keep a false answer, which the checks
    // after the write rely on.
    EXPECT_FALSE (controller->hasMultiTags (false));

    // Category has five pieces but gives three links: Ambience and ambience fold into one tag
    // linked twice, Door gives one, and the blank and the single letter x give none. The field
    // prefix is matched in either case, and the rest of the key becomes the tag type.
    auto tagged = fileRecord ("/t/door.wav", { { "_TagsCategory", "Ambience|ambience| |Door|x" }, { "_tagsMood", "Calm" } });
    const auto recID = controller->writeRecord (-1, tagged, false, {});
    ASSERT_GT (recID, 0);

    EXPECT_EQ (rows ("select tag_name, tag_type from " + q + "multitags order by tag_name"),
               juce::StringArray ({ "ambience|Category", "calm|Mood", "door|Category" }));
    EXPECT_EQ (rows ("select t.tag_name, count(*) from " + q + "multitagshash h join " + q + "multitags t on t.RecID = h.id group by t.tag_name order by t.tag_name"),
               juce::StringArray ({ "ambience|2", "calm|1", "door|1" }));
    EXPECT_EQ (count ("multitagshash", "ids <> " + juce::String (recID)), 0);

    // The flag stays as first read until a refresh.
    EXPECT_FALSE (controller->hasMultiTags (false));
    EXPECT_TRUE (controller->hasMultiTags (true));

    // Storing the record again doubles its links, not its tags.
    controller->storeTags (tagged, recID);
    EXPECT_EQ (count ("multitags"), 3);
    // The first write made four links (2 + 1 + 1), and the second pass adds the same four again.
    EXPECT_EQ (count ("multitagshash"), 8);

    const auto doors = controller->buildTagClause ("Category", "door");
    ASSERT_NE (doors, nullptr);
    // The result is a bit set indexed by RecID, so the two door links of this one record still set
    // a single bit.
    EXPECT_EQ (doors->countNumberOfSetBits(), 1);
    EXPECT_TRUE ((*doors)[recID]);
    // The quote is matched as part of the tag text. The answer is an empty set, not a null
    // pointer.
    EXPECT_TRUE (controller->buildTagClause ("Mood", "door' or ''='")->isZero());
}

TEST_F (MySQLTags, OrphanTagsAndTheNamedFacetsArePrunedPicturesOnlyWhenAsked)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;
    connection->execute ("INSERT INTO " + q + "multitags (tag_name, tag_type) VALUES ('used', 'Category'), ('orphan', 'Category')");
    // This link counts on 'used' having received RecID 1 as the first row of a fresh table.
    connection->execute ("INSERT INTO " + q + "multitagshash (id, ids) VALUES (1, 1)");
    connection->execute ("INSERT INTO " + q + "rdb_Library (Library) VALUES ('Unused')");
    connection->execute ("INSERT INTO " + q + "rdb_Category (Category) VALUES ('Unused')");
    connection->execute ("INSERT INTO " + q + "artwork (hash, Picture) VALUES ('h', 'p')");

    // Facets are named without the rdb_ prefix. Naming Library leaves the equally unused Category
    // row and the artwork alone, while orphan tags go whatever the list holds.
    controller->removeOrphanTags (boost::make_shared<juce::StringArray> (juce::StringArray { "Library" }));
    EXPECT_EQ (rows ("select tag_name from " + q + "multitags"), juce::StringArray ("used"));
    EXPECT_EQ (count ("rdb_Library"), 0);
    EXPECT_EQ (count ("rdb_Category"), 1);
    EXPECT_EQ (count ("artwork"), 1);

    controller->removeOrphanTags (nullptr);
    EXPECT_EQ (count ("rdb_Category"), 0);
    EXPECT_EQ (count ("artwork"), 0);
}

TEST_F (MySQLTags, TheExportWritesEveryRecordsDerivedTagsAndAStoppedOneWhatItHasDone)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;
    for (int i = 1; i <= 6; ++i)
    {
        auto written = fileRecord ("/t/" + juce::String (i) + ".wav", { { "Category", "DOORS" } });
        written->setString ("Library" + juce::String (i), "Library");
        controller->writeRecord (-1, written, false, {});
    }

    qltest::TempFolder folder;

    // The export runs on a juce::Thread so that the progress callback can ask it to stop through
    // the thread's exit flag.
    struct Exporter : public juce::Thread
    {
        Exporter (QLMySQLController& c, const juce::File& f, const juce::String& n, int stopAt)
            : juce::Thread ("tagexport"), controller (c), folder (f), name (n), stopAfter (stopAt) {}

        void run() override
        {
            controller.buildMultiTagDatabase (folder.getFullPathName(), name, [this] (double done)
            {
                // The progress is a fraction of the six records, so 4 / 6 * 6 rounds to 4 and
                // raises the flag there. A stopAfter of 0 lets the export run to its end.
                if (stopAfter > 0 && juce::roundToInt (done * 6) >= stopAfter)
                    signalThreadShouldExit();
            });
        }

        QLMySQLController& controller;
        juce::File folder;
        juce::String name;
        int stopAfter;
    };

    // Joins the record sets of all tags in the exported file, so a record counts as exported if at
    // least one tag names it.
    auto recordsIn = [&folder] (const juce::String& name)
    {
        QLMultiTagsDB tags;
        const auto loaded = tags.loadFile (folder.get(), name + ".sqlite");
        EXPECT_TRUE (loaded.wasOk()) << loaded.getErrorMessage();
        juce::BigInteger ids;
        for (const auto& family : tags.getFamilies())
            for (const auto& tag : *family.second)
                if (const auto set = tags.idsOf (*tag.second))
                    ids |= *set;
        return ids;
    };

    for (const int stopAfter : { 0, 4 })
    {
        const auto name = "export" + juce::String (stopAfter);
        Exporter exporter (*controller, folder.get(), name, stopAfter);
        exporter.startThread();
        // The wait ends before the file is opened and before the exporter goes out of scope.
        ASSERT_TRUE (exporter.waitForThreadToExit (qltest::waitMilliseconds));

        const auto ids = recordsIn (name);
        // A stop at 4 leaves records 1 to 4 in the file, so record 1 is there and record 6 is not.
        EXPECT_EQ (ids.countNumberOfSetBits(), stopAfter > 0 ? stopAfter : 6);
        EXPECT_TRUE (ids[1]);
        EXPECT_EQ (ids[6], stopAfter == 0);
    }
}
}
