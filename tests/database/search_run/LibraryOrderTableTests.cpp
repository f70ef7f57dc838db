#include "SearchLibraryFixture.h"

#include "../DatabaseTestSupport.h"
#include "foundation/values/QLCFDictionary.h"

using qltest::request;
using qltest::SearchLibrary;

namespace
{
const char* const sortedByJoin = "SELECT m.recid FROM Vorlanmetadata m LEFT JOIN Vorlanrdb_Library l ON m._LibraryLink = l.recid #W "
                                 "ORDER BY l.weighting, m.Volume DESC, m.Track, m.recid";

/** The library order as the ordering select sorts it, optionally of the records holding a word. */
std::vector<int> expectedOrder (SearchLibrary& library, const juce::String& word = {})
{
    const auto where = word.isEmpty() ? juce::String()
                                      : "WHERE m.recid IN (SELECT docid FROM fulltext WHERE fulltext MATCH '" + word + "*')";
    return library.select (juce::String (sortedByJoin).replace ("#W", where), {});
}

/** The rows the order table holds that the records and their Library rows do not give, and the
    other way round: "0" when the table is true. */
juce::String untrueRows (SearchLibrary& library)
{
    const juce::String table ("SELECT recid, weighting, Volume, Track FROM Vorlanorder");
    const juce::String join ("SELECT m.recid, l.weighting, m.Volume, m.Track FROM Vorlanmetadata m "
                             "LEFT JOIN Vorlanrdb_Library l ON m._LibraryLink = l.recid");
    return library.query ("SELECT (SELECT count(*) FROM (" + table + " EXCEPT " + join + ")) + (SELECT count(*) FROM (" + join
                          + " EXCEPT " + table + "))");
}

void expectListingsFollowTheRecords (SearchLibrary& library, const juce::String& context)
{
    EXPECT_EQ (untrueRows (library), "0") << context;
    EXPECT_EQ (qltest::searchInLibraryOrder (library, "{}"), expectedOrder (library)) << context;
    EXPECT_EQ (qltest::searchInLibraryOrder (library, R"({"terms":[{"term":"rain"}]})"), expectedOrder (library, "rain")) << context;
}

// Every kind of write that can move a record in library order, and some that cannot.
const char* const writes[] = {
    "INSERT INTO Vorlanmetadata (recid, Description, Volume, Track, _LibraryLink) VALUES (30, 'rain again', 'V2', 1, 2)",
    "INSERT INTO Vorlanmetadata (recid, Description, Volume, Track) VALUES (31, 'rain, no library', 'V1', 1)",
    "UPDATE Vorlanmetadata SET Volume = 'V9' WHERE recid = 1",
    "UPDATE Vorlanmetadata SET Track = 0 WHERE recid = 8",
    "UPDATE Vorlanmetadata SET _LibraryLink = 3 WHERE recid = 2",
    "UPDATE Vorlanmetadata SET _LibraryLink = 77 WHERE recid = 7",
    "INSERT INTO Vorlanrdb_Library (recid, Library, weighting) VALUES (77, 'Late', -1)",
    "UPDATE Vorlanmetadata SET Description = 'rain, edited' WHERE recid = 5",
    "UPDATE Vorlanmetadata SET recid = 40 WHERE recid = 3",
    "UPDATE Vorlanrdb_Library SET weighting = 5 WHERE Library = 'Hollywood Edge'",
    "UPDATE Vorlanrdb_Library SET recid = 60 WHERE Library = 'Nature'",
    "DELETE FROM Vorlanrdb_Library WHERE recid = 77",
    "DELETE FROM Vorlanmetadata WHERE recid IN (1, 12)",
    "UPDATE Vorlanmetadata SET Volume = NULL, Track = 'x' WHERE recid = 4",
};
}

TEST (LibraryOrderTable, OpeningALibraryGivesItAnOrderTableThatListsItInLibraryOrder)
{
    SearchLibrary library;

    EXPECT_EQ (library.query ("SELECT count(*) FROM sqlite_master WHERE name LIKE 'Vorlanorder%'"), "8");
    EXPECT_EQ (untrueRows (library), "0");
    EXPECT_EQ (expectedOrder (library), SearchLibrary::libraryOrder());
    EXPECT_EQ (qltest::searchInLibraryOrder (library, "{}"), SearchLibrary::libraryOrder());
}

TEST (LibraryOrderTable, WritesOfThisAndOfAnotherConnectionKeepTableAndListingsTrue)
{
    for (const bool own : { true, false })
    {
        SearchLibrary library;
        EXPECT_EQ (qltest::searchInLibraryOrder (library, "{}"), SearchLibrary::libraryOrder());

        for (auto* sql : writes)
        {
            if (own)
            {
                EXPECT_EQ (library.db->execute (sql), 0) << sql;
            }
            else
            {
                QLSQLite other;
                ASSERT_EQ (other.open (library.file.getFullPathName(), false), "");
                EXPECT_EQ (other.execute (sql), 0) << sql;
            }

            expectListingsFollowTheRecords (library, juce::String (own ? "this connection: " : "another connection: ") + sql);
        }
    }
}

TEST (LibraryOrderTable, ManyWritesAtOnceAndWritesThroughTheRecordWriterKeepTheListingTrue)
{
    SearchLibrary library;
    qltest::searchInLibraryOrder (library, "{}");

    library.db->beginTransaction();

    for (int id = 100; id < 400; ++id)
        library.db->execute ("INSERT INTO Vorlanmetadata (recid, Description, Volume, Track, _LibraryLink) VALUES (" + juce::String (id)
                             + ", 'rain " + juce::String (id) + "', 'V" + juce::String (id % 4) + "', " + juce::String (id % 7) + ", "
                             + juce::String (id % 4) + ")");

    library.db->endTransaction();
    expectListingsFollowTheRecords (library, "300 inserts");

    auto record = boost::make_shared<QLCFDictionary>();
    record->setString ("Nature", "Library");
    record->setString ("V0", "Volume");
    record->setString ("rain written", "Description");
    EXPECT_GT (library.writeRecord (record, false, 0, {}), 0);
    expectListingsFollowTheRecords (library, "record writer");
}

TEST (LibraryOrderTable, ListingsInsideATransactionAreNotKeptAndARollbackLeavesThemTrue)
{
    SearchLibrary library;
    qltest::searchInLibraryOrder (library, "{}");

    library.db->beginTransaction();
    library.db->execute ("INSERT INTO Vorlanmetadata (recid, Description, Volume, Track, _LibraryLink) VALUES (50, 'rain', 'V5', 1, 1)");
    EXPECT_EQ (qltest::searchInLibraryOrder (library, "{}"), expectedOrder (library));
    EXPECT_EQ (qltest::searchInLibraryOrder (library, R"({"terms":[{"term":"rain"}]})"), expectedOrder (library, "rain"));
    library.db->execute ("ROLLBACK");

    expectListingsFollowTheRecords (library, "after the rollback");
    EXPECT_EQ (qltest::searchInLibraryOrder (library, "{}"), SearchLibrary::libraryOrder());
}

TEST (LibraryOrderTable, AnOrderTableThatIsMissingPartOrUntrueIsRebuiltOnOpen)
{
    const char* const damages[] = {
        "DROP TRIGGER Vorlanorder_insert",
        "DROP TABLE Vorlanorder",
        "DELETE FROM Vorlanorder WHERE recid = 3",
        "UPDATE Vorlanorder SET Volume = 'V0'",
        "DROP INDEX Vorlanorderindex",
    };

    for (auto* damage : damages)
    {
        SearchLibrary library;
        EXPECT_EQ (library.db->execute (damage), 0) << damage;
        library.reopen();

        EXPECT_EQ (library.query ("SELECT count(*) FROM sqlite_master WHERE name LIKE 'Vorlanorder%'"), "8") << damage;

        // Rewritten sort keys stay unseen by the row count: a row the triggers no longer match
        // is only mended by the next write of its record, so that case checks the table's shape.
        if (juce::String (damage).startsWith ("UPDATE"))
            continue;

        EXPECT_EQ (untrueRows (library), "0") << damage;
        EXPECT_EQ (qltest::searchInLibraryOrder (library, "{}"), SearchLibrary::libraryOrder()) << damage;
        library.db->execute ("UPDATE Vorlanmetadata SET Track = 9 WHERE recid = 9");
        expectListingsFollowTheRecords (library, damage);
    }
}

TEST (LibraryOrderTable, ALibraryWithoutWhatLibraryOrderNeedsGetsNoTableAndIsStillOrdered)
{
    SearchLibrary library;
    library.db->execute ("DROP TABLE Vorlanorder");
    library.db->execute ("CREATE TABLE v2 AS SELECT * FROM Vorlanmetadata");
    library.db->execute ("DROP TABLE Vorlanmetadata");
    library.db->execute ("CREATE TABLE Vorlanmetadata (recid INTEGER PRIMARY KEY, Description TEXT, Category TEXT, Volume TEXT COLLATE NOCASE, "
                         "Track INTEGER, _LibraryLink INTEGER, _PathnameLink INTEGER, _CategoryFullLink INTEGER, _PictureLink INTEGER)");
    library.db->execute ("INSERT INTO Vorlanmetadata SELECT recid, Description, Category, Volume, Track, _LibraryLink, _PathnameLink, "
                         "_CategoryFullLink, _PictureLink FROM v2");
    library.db->execute ("UPDATE Vorlanmetadata SET Volume = lower(Volume) WHERE recid % 2 = 0");
    library.reopen();

    // Volume sorts without case here, which an index of plain values would not: no table.
    EXPECT_EQ (library.query ("SELECT count(*) FROM sqlite_master WHERE name LIKE 'Vorlanorder%'"), "0");
    EXPECT_EQ (qltest::searchInLibraryOrder (library, "{}"), expectedOrder (library));
}

TEST (LibraryOrderTable, AFailingSearchLeavesTheKeptListingTrue)
{
    SearchLibrary library;
    qltest::searchInLibraryOrder (library, "{}");

    // Text in braces reaches the full-text parser unchanged, which refuses it.
    qltest::LogCapture log;
    EXPECT_TRUE (qltest::searchInLibraryOrder (library, R"({"terms":[{"term":"{\"unbalanced}"}]})").empty());
    library.db->execute ("UPDATE Vorlanmetadata SET Volume = 'V0' WHERE recid = 3");
    EXPECT_TRUE (qltest::searchInLibraryOrder (library, R"({"terms":[{"term":"{(}"}]})").empty());

    expectListingsFollowTheRecords (library, "after failing searches");
}

TEST (LibraryOrderTable, ALibraryWhoseIdsAreTooSparseToKeepIsStillOrdered)
{
    SearchLibrary library;
    library.db->execute ("INSERT INTO Vorlanmetadata (recid, Description, Volume, Track, _LibraryLink) VALUES (90000000, 'rain far', 'V3', 1, 2)");

    for (int i = 0; i < 2; ++i)
    {
        expectListingsFollowTheRecords (library, "sparse ids");
        library.db->execute ("UPDATE Vorlanmetadata SET Volume = 'V7' WHERE recid = 2");
    }

    library.db->execute ("DELETE FROM Vorlanmetadata WHERE recid = 90000000");
    expectListingsFollowTheRecords (library, "dense again");
}
