/*
 * Checks index building, clean-up, clearing and clause building against a small SQLite library,
 * comparing the outcome as plain text. Each test makes its own SearchLibrary, so no test sees the
 * writes of another. The usual path is to change rows through library.db, call the controller
 * method, then read tables, triggers or ids back with separate SQL that does not go through the
 * method under test. The expected ids and names depend on the fixture's rows, so a change to those
 * rows changes the strings here.
 */
#include "SearchLibraryFixture.h"

using qltest::request;
using qltest::SearchLibrary;

namespace
{
// Gives the matching ids as comma-separated text, "" when nothing matches. The words go into the
// SQL unescaped, so they must hold no single quote. ORDER BY fixes the text that the tests compare
// with.
juce::String matchIds (SearchLibrary& library, const juce::String& words)
{
    return library.query ("SELECT docid FROM fulltext WHERE fulltext MATCH '" + words + "' ORDER BY docid");
}

/** The full-text index's triggers; the library order table keeps triggers of its own. */
juce::String triggers (SearchLibrary& library)
{
    return library.query ("SELECT name FROM sqlite_master WHERE type='trigger' AND name NOT LIKE 'Vorlanorder%' ORDER BY name");
}
}

TEST (LibraryMaintenance, SearchIndexCoversTheNamedColumnsOnceAndFollowsEveryWrite)
{
    SearchLibrary library;
    // The list holds one usable column three ways: "description" repeats the first name in another
    // case and "Foo" is no column. One index column has to come out of it.
    library.createSearchIndex ({ "Description", "description", "Foo" });

    EXPECT_EQ (library.fullTextColumns, juce::StringArray ("Description"));
    EXPECT_EQ (library.query ("SELECT name FROM pragma_table_info('fulltext')"), "Description");
    EXPECT_EQ (triggers (library), "ft_ad,ft_au,ft_bd,ft_bu");
    EXPECT_EQ (matchIds (library, "rain"), "1,2,7");
    EXPECT_EQ (matchIds (library, "weather"), "") << "Category is no longer indexed";

    // Before these writes "rain" is in records 1, 2 and 7. Record 1 loses the word, 40 brings it
    // in and 2 goes away, which leaves 7 and 40. No call to the controller comes between, so the
    // triggers alone must carry the changes into the index.
    library.db->execute ("UPDATE Vorlanmetadata SET Description = 'Thunder clap' WHERE recid = 1");
    library.db->execute ("INSERT INTO Vorlanmetadata (recid, Description) VALUES (40, 'rain again')");
    library.db->execute ("DELETE FROM Vorlanmetadata WHERE recid = 2");
    EXPECT_EQ (matchIds (library, "thunder"), "1");
    EXPECT_EQ (matchIds (library, "rain"), "7,40");
    EXPECT_EQ (matchIds (library, "cafe"), "9") << "diacritics are removed";
}

TEST (LibraryMaintenance, SearchIndexWithoutUsableColumnLeavesNoTriggersBehind)
{
    SearchLibrary library;
    qltest::LogCapture log;
    // With no usable name there is no index to write into. A trigger left from the former index
    // would then make the plain writes below fail, which is why their result codes are compared
    // with 0.
    library.createSearchIndex ({ "Foo", "Bar" });

    EXPECT_EQ (triggers (library), "");
    EXPECT_TRUE (library.fullTextColumns.isEmpty());
    EXPECT_EQ (library.db->execute ("UPDATE Vorlanmetadata SET Description = 'x' WHERE recid = 1"), 0);
    EXPECT_EQ (library.db->execute ("INSERT INTO Vorlanmetadata (recid, Description) VALUES (41, 'y')"), 0);

    // An empty list stands for the default fields, unlike a list of unknown names, which gives no
    // index. Record 41 was written while no index existed, so finding it shows that the build
    // reads the rows already there.
    library.createSearchIndex ({});
    EXPECT_EQ (library.fullTextColumns.joinIntoString (","), "Description,Category,Volume,Keywords,CDTitle,Library") << "the default fields that are columns";
    EXPECT_EQ (matchIds (library, "y"), "41");
}

TEST (LibraryMaintenance, FailedIndexBuildKeepsTheLibraryAsItWas)
{
    SearchLibrary library;
    qltest::LogCapture log;
    // Takes the fixture's index away first. While it exists, its own table already bears the name
    // fulltext_segments and the blocking table below could not be created.
    library.createSearchIndex ({ "Foo" });

    // A table in the way of the index's own tables makes the new index fail to be made.
    library.db->execute ("CREATE TABLE fulltext_segments (x)");
    library.createSearchIndex ({ "Description" });

    // The failed build must leave neither triggers nor an open transaction: the first would break
    // each later write to the records, the second would hold back their commit.
    EXPECT_EQ (triggers (library), "");
    EXPECT_FALSE (library.db->isInTransaction());
    EXPECT_EQ (library.db->execute ("UPDATE Vorlanmetadata SET Description = 'x' WHERE recid = 1"), 0);
}

TEST (LibraryMaintenance, FullTextFieldsComeFromTheIndexOrTheOlderFieldList)
{
    SearchLibrary library;
    qltest::LogCapture log;
    // Emptying the list held in memory makes the next call look in the file. The tests of the
    // sources below depend on this being done before each of them.
    library.fullTextColumns.clear();
    EXPECT_EQ (library.getFullTextFields(), juce::StringArray ("Description", "Category")) << "read from the index";

    library.createSearchIndex ({ "Foo" });
    library.fullTextColumns.clear();
    EXPECT_TRUE (library.getFullTextFields().isEmpty()) << "no index and no older list to read";

    // The table is still empty when the fields are first asked for, which gives a built-in list of
    // seven names. Once it has a row, that row's comma-separated text decides instead.
    library.db->execute ("CREATE TABLE Vorlanfulltext (ftindex TEXT)");
    library.reopen();
    EXPECT_EQ (library.getFullTextFields().joinIntoString (","), "Description,Library,Category,Keywords,CDTitle,Pathname,Source");

    library.fullTextColumns.clear();
    library.db->execute ("INSERT INTO Vorlanfulltext VALUES ('Description,Keywords')");
    EXPECT_EQ (library.getFullTextFields(), juce::StringArray ("Description", "Keywords"));
}

TEST (LibraryMaintenance, OrphanCleanUpRemovesWhatNoRecordUses)
{
    SearchLibrary library;
    qltest::LogCapture log;
    // The hash rows point at records 3, 5 and 6. All three are deleted below, so no row may be
    // left, not even for id 1, which had two.
    library.db->execute ("INSERT INTO Vorlantagshash (id, ids) VALUES (1, 3), (1, 5), (2, 6)");
    std::vector<int> ids { 1 };
    // This call and the next are made so that the check of tempTables after the clean-up has
    // something to find gone.
    library.createTempRecIDTable (&ids);
    library.getVectorTable (request (R"({"umid":"u","items":[1]})"));

    library.db->execute ("DELETE FROM Vorlanmetadata WHERE recid IN (3, 5, 6, 11, 12)");
    // Only the named fields are cleaned. The path '/Lib/Animals' has lost its records too, but its
    // row stays until the call without a list further down, which cleans Pathname as well.
    library.removeOrphanTags (boost::make_shared<juce::StringArray> (juce::StringArray { "Library", "Picture" }));

    EXPECT_EQ (library.query ("SELECT Library FROM Vorlanrdb_Library ORDER BY 1"), "Hollywood Edge,Nature");
    EXPECT_EQ (library.query ("SELECT hash FROM artwork"), "aaaa");
    EXPECT_EQ (library.query ("SELECT count(*) FROM Vorlanrdb_Pathname WHERE Pathname = '/Lib/Animals'"), "1") << "not named";
    EXPECT_EQ (library.query ("SELECT ids FROM Vorlantagshash"), "");
    EXPECT_TRUE (library.tempTables().isEmpty());

    library.removeOrphanTags ({});
    EXPECT_EQ (library.query ("SELECT count(*) FROM Vorlanrdb_Pathname WHERE Pathname = '/Lib/Animals'"), "0");
}

TEST (LibraryMaintenance, ClearLibraryEmptiesEveryTableVacuumsAndTellsTheChangeLog)
{
    SearchLibrary library;
    qltest::LogCapture log;
    // Gives the tag, playlist and link tables a row each, so that a count of 0 after the clearing
    // says something about them.
    library.db->execute ("INSERT INTO Vorlantags (tag) VALUES ('t'); INSERT INTO Vorlantagshash (id, ids) VALUES (1, 1);"
                         "INSERT INTO Vorlanplaylists (name) VALUES ('p'); INSERT INTO Vorlanlinks (playlistNameRecID, metadataRecID) VALUES (1, 1)");

    // Must be on before the clearing, whose notification is counted at the end and has to come
    // exactly once.
    library.changeLoggingEnabled = true;
    library.clearLibrary();

    for (auto* table : { "Vorlanmetadata", "artwork", "Vorlantags", "Vorlantagshash", "Vorlanplaylists", "Vorlanlinks",
                         "Vorlanrdb_Library", "Vorlanrdb_Pathname", "Vorlanrdb_CategoryFull" })
        EXPECT_EQ (library.query (juce::String ("SELECT count(*) FROM ") + table), "0") << table;

    EXPECT_EQ (matchIds (library, "rain"), "");
    // Deleted rows leave free pages in an SQLite file; a count of 0 shows that the file was
    // compacted afterwards.
    EXPECT_EQ (library.query ("PRAGMA freelist_count"), "0");
    EXPECT_EQ (library.clearedNotifications, 1);
}

TEST (LibraryMaintenance, FilterClausesOnFacetsAndColumns)
{
    SearchLibrary library;

    struct Case { const char* field; juce::StringArray values; bool like, exclude, useFacet; const char* clause; };
    // A facet clause looks the value up in the facet's own table with '%' on both sides, a column
    // clause only behind the value. Volume gets a column clause even when a facet is asked for. A
    // star turns its own value and those after it into LIKE: "a", "b*", "c" gives = 'a', like
    // 'b%', like 'c%'. Quotes are doubled, and an unknown field gives an empty clause.
    const Case cases[] = {
        { "Library", { "Hollywood*" }, false, false, true,
          "`_LibraryLink` in  (SELECT `Vorlanrdb_Library`.`RecID` from `Vorlanrdb_Library` where `Vorlanrdb_Library`.`Library` like '%Hollywood%')" },
        { "Library", { "Hollywood*" }, false, false, false, "`Library` like 'Hollywood%'" },
        { "Volume", { "a", "b*", "c" }, false, false, false, "`Volume` = 'a' or `Volume` like 'b%' or `Volume` like 'c%'" },
        { "Volume", { "O'Hara" }, true, true, false, "`Volume` NOT LIKE 'O''Hara%'" },
        { "Volume", { "O'Hara" }, false, true, true, "`Volume` != 'O''Hara'" },
        { "Library", { "O'Hara", "N" }, true, true, true,
          "`_LibraryLink` in  (SELECT `Vorlanrdb_Library`.`RecID` from `Vorlanrdb_Library` where `Vorlanrdb_Library`.`Library` "
          "not like '%O''Hara%' or `Vorlanrdb_Library`.`Library` not like '%N%')" },
        { "Library", { "Nature" }, false, true, true,
          "`_LibraryLink` in  (SELECT `Vorlanrdb_Library`.`RecID` from `Vorlanrdb_Library` where `Vorlanrdb_Library`.`Library` != 'Nature')" },
        { "Nope` OR 1 --", { "x" }, false, false, false, "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (library.buildFilterClauseForValues (c.field, c.values, c.like, c.exclude, c.useFacet), c.clause) << c.field;

    // The form for a single value has to give the same text as the list form with one entry. The
    // clause is then run, to show that it is valid SQL and finds the records of both Hollywood
    // libraries.
    EXPECT_EQ (library.buildFilterClause ("Library", "Hollywood*", false, false, true), juce::String (cases[0].clause));
    const auto clause = library.buildFilterClause ("Library", "Hollywood*", false, false, true);
    EXPECT_EQ (library.query ("SELECT recid FROM Vorlanmetadata WHERE " + clause + " ORDER BY recid"), "3,4,5,6,10,11,12");
}

TEST (LibraryMaintenance, DateRangesUseTheStoredForms)
{
    SearchLibrary library;
    // Tokyo is nine hours ahead of UTC, so midnight on 7 March there is still 6 March in UTC. The
    // expected '2019-03-07' therefore holds only if the day is taken in local time. juce::Time
    // counts months from 0, so 2 is March.
    qltest::ScopedTimeZone zone ("Asia/Tokyo");

    const auto march = library.whereDateRange ("ReleaseDate", juce::Time (2019, 2, 7, 0, 0), juce::Time (2019, 2, 9, 23, 0));
    EXPECT_EQ (march, "`Vorlanmetadata`.`ReleaseDate` >= '2019-03-07' and `Vorlanmetadata`.`ReleaseDate` <= '2019-03-09'");
    EXPECT_EQ (library.query ("SELECT recid FROM Vorlanmetadata WHERE " + march), "1,2,3,4,10");

    // 600000000 s and 600000400 s after 2001-01-01 00:00 UTC.
    const juce::int64 epoch = 978307200000LL;
    // EntryDate is compared as whole seconds since 2001 and does not move with the time zone set
    // above. The end lies at 600000400.999 s, and its fraction is cut off, not rounded up.
    EXPECT_EQ (library.whereDateRange ("EntryDate", juce::Time (epoch + 600000000000LL), juce::Time (epoch + 600000400999LL)),
               "`Vorlanmetadata`.`EntryDate` >= '600000000' and `Vorlanmetadata`.`EntryDate` <= '600000400'");

    EXPECT_EQ (library.whereDateRange ("Nope", juce::Time(), juce::Time()), "");
}

TEST (LibraryMaintenance, DistinctValuesAndReleaseGroups)
{
    SearchLibrary library;
    qltest::LogCapture log;

    // The column name is found whatever its case, and the values come sorted and without repeats.
    EXPECT_EQ (library.getDistinctValues ("library", "", "")->joinIntoString (","), "Hollywood Classics,Hollywood Edge,Nature");
    EXPECT_EQ (library.getDistinctValues ("Volume", "Library", "Nature")->joinIntoString (","), "V1,V2");
    EXPECT_EQ (library.getDistinctValues ("Volume", "", "")->joinIntoString (","), "V1,V2,V3");
    EXPECT_EQ (library.getDistinctValues ("Nope", "", ""), nullptr);
    EXPECT_EQ (library.getDistinctValues ("Volume", "Nope` = '' OR `Volume", "x"), nullptr);
    // No Library has this text as its name. A null result instead of V1,V2,V3 shows that the
    // quotes did not widen the condition.
    EXPECT_EQ (library.getDistinctValues ("Volume", "Library", "x' OR '1'='1"), nullptr);

    qltest::ScopedTimeZone zone ("America/Los_Angeles");
    EXPECT_EQ (QLLibraryMaintenance::formatReleaseDate (juce::Time (2019, 2, 7, 12, 0)), "2019-03-07");
    // Month 5 counted from 0 is June, so the groups start at 1 June 2018. The pointer is asserted
    // first because the comparison dereferences it.
    const auto groups = library.getReleaseGroups (juce::Time (2018, 5, 1, 0, 0));
    ASSERT_NE (groups, nullptr);
    EXPECT_EQ (*groups, (std::vector<int> { 7, 3, 1 }));
}
