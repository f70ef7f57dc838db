/*
 * Checks that searches in library order stay equal to a plain ordering select whatever is written
 * to the library, and that opening puts the index behind that order in place. The tests first
 * search, so that the controller holds a listing, then write through its own or a second
 * connection and search again. The expected order is computed each time by a join in SQL that does
 * not use the listing. Other tests open libraries with a missing, altered or older schema and look
 * at what opening makes of it. The writes are shared between tests and build on one another, so
 * their order matters.
 */
#include "SearchLibraryFixture.h"

#include "../DatabaseTestSupport.h"
#include "database/sqlite_controller/library_order/QLLibraryOrderTable.h"
#include "foundation/values/QLCFDictionary.h"

using qltest::request;
using qltest::SearchLibrary;

namespace
{
// The left join keeps records whose link is null or leads to no Library row; their weighting is
// NULL, which SQLite sorts first. The recid at the end settles ties, so exactly one order is
// right. #W is the place for an optional WHERE clause.
const char* const sortedByJoin = "SELECT m.recid FROM Vorlanmetadata m LEFT JOIN Vorlanrdb_Library l ON m._LibraryLink = l.recid #W "
                                 "ORDER BY l.weighting, m.Volume DESC, m.Track, m.recid";

/** The library order as the ordering select sorts it, optionally of the records holding a word. */
std::vector<int> expectedOrder (SearchLibrary& library, const juce::String& word = {})
{
    // The star makes the word a prefix, as the search does with its terms. Without a word the
    // placeholder is replaced by nothing and all records are listed.
    const auto where = word.isEmpty() ? juce::String()
                                      : "WHERE m.recid IN (SELECT docid FROM fulltext WHERE fulltext MATCH '" + word + "*')";
    return library.select (juce::String (sortedByJoin).replace ("#W", where), {});
}

/** The names of what the file keeps for library order: the index alone when it is in place. */
juce::String orderSchema (SearchLibrary& library)
{
    // The inner select sorts the names before they are joined. A file with neither the index nor
    // anything of the older kind gives "".
    return library.query ("SELECT group_concat(name, ' ') FROM (SELECT name FROM sqlite_master "
                          "WHERE name LIKE 'Vorlanorder%' OR name = 'Vorlanbylibraryorder' ORDER BY name)");
}

// Compares the whole listing and one narrowed to a word, since a record can be in its right place
// in one and missing from the other.
void expectListingsFollowTheRecords (SearchLibrary& library, const juce::String& context)
{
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

TEST (LibraryOrderTable, OpeningALibraryGivesItAnIndexThatListsEachLibraryWithoutASort)
{
    SearchLibrary library;

    EXPECT_EQ (orderSchema (library), "Vorlanbylibraryorder");
    EXPECT_EQ (expectedOrder (library), SearchLibrary::libraryOrder());
    EXPECT_EQ (qltest::searchInLibraryOrder (library, "{}"), SearchLibrary::libraryOrder());

    // Each library's records come in the index's own order: reading them sorts nothing.
    for (auto* where : { "_LibraryLink = 1", "_LibraryLink IS NULL" })
    {
        // INDEXED BY makes SQLite refuse the statement if the index cannot be used, so a missing
        // index shows up as a null statement and not as a slower plan.
        auto statement = library.db->prepare (juce::String ("EXPLAIN QUERY PLAN SELECT recid, Volume, Track FROM Vorlanmetadata "
                                                            "INDEXED BY Vorlanbylibraryorder WHERE ") + where
                                              + " ORDER BY Volume DESC, Track, recid");
        ASSERT_NE (statement, nullptr) << where;
        ASSERT_TRUE (statement->execute().isEmpty());
        juce::String details;
        // An empty row marks the end. Column 3 of the query plan holds the readable description of
        // the step.
        for (auto row = statement->fetchRow(); ! row.empty(); row = statement->fetchRow())
            details << sqliteRowGetString (row, 3) << "; ";
        EXPECT_TRUE (details.contains ("Vorlanbylibraryorder")) << details;
        // SQLite names a temporary B-tree in the plan when it has to sort. Without one, the rows
        // come from the index already in order.
        EXPECT_FALSE (details.contains ("TEMP B-TREE")) << details;
    }
}

TEST (LibraryOrderTable, EqualWeightingsAreMergedAsTheOrderingSelectSortsEveryKindOfValue)
{
    SearchLibrary library;

    // Every storage class the columns keep (Volume is text: NULL, text and blobs; Track also
    // integers beside reals), links to no Library row and no link at all, across libraries of
    // equal weighting ('one' stays text and sorts after every number).
    const char* const statements[] = {
        "UPDATE Vorlanrdb_Library SET weighting = 1",
        "INSERT INTO Vorlanrdb_Library (recid, Library, weighting) VALUES (20, 'Real', 1.0), (21, 'Text', 'one'), (22, 'Low', -3)",
        "INSERT INTO Vorlanmetadata (recid, Description, Volume, Track, _LibraryLink) VALUES "
        "(100, 'a', NULL, 2, 1), (101, 'b', 3, 1, 2), (102, 'c', 3.0, 0, 20), (103, 'd', 2.5, 1, 3), (104, 'e', '10', NULL, 20), "
        "(105, 'f', 'b', 'x', 21), (106, 'g', x'00', 1, 2), (107, 'h', 'B', 2.5, 1), (108, 'i', 'Vb', 9, 99), (109, 'j', 'V1', 1, NULL), "
        "(110, 'k', 'V1', 1, 22), (111, 'l', 9223372036854775807, 1, 1), (112, 'm', 9.3e18, 1, 20), (113, 'n', '', 1, 3), "
        "(114, 'o', 'V1', 1, 'abc'), (115, 'p', 3, 1, 20)",
    };

    // The weightings 1 and 1.0 compare equal, so library 20 ties with those set to 1 and their
    // records must be interleaved by Volume, Track and recid, not listed one library after
    // another. A failed statement ends the test, because the later rows link to the libraries
    // added before them.
    for (auto* sql : statements)
        ASSERT_EQ (library.db->execute (sql), 0) << sql;

    library.reopen();
    EXPECT_EQ (qltest::searchInLibraryOrder (library, "{}"), expectedOrder (library));
    EXPECT_EQ (qltest::searchInLibraryOrder (library, R"({"terms":[{"term":"rain"}]})"), expectedOrder (library, "rain"));
}

TEST (LibraryOrderTable, WritesOfThisAndOfAnotherConnectionKeepTheListingsTrue)
{
    for (const bool own : { true, false })
    {
        SearchLibrary library;
        // This first search gives the controller a listing to keep. Without it the writes below
        // would have nothing to make out of date.
        EXPECT_EQ (qltest::searchInLibraryOrder (library, "{}"), SearchLibrary::libraryOrder());

        // The statements run in turn on the same library, each on what the former left. Record 7,
        // for example, is linked to library 77 before that row exists, moves when the row comes
        // with weighting -1, and moves again when it is deleted.
        for (auto* sql : writes)
        {
            if (own)
            {
                EXPECT_EQ (library.db->execute (sql), 0) << sql;
            }
            else
            {
                // Opened anew for each write and closed before the search. The controller's own
                // connection takes no part in the write, so the change has to be noticed from the
                // file.
                QLSQLite other;
                ASSERT_EQ (other.open (library.file.getFullPathName(), false), "");
                EXPECT_EQ (other.execute (sql), 0) << sql;
            }

            // Checked after each single write, so that a failure names the statement that caused
            // it and a later write cannot hide it.
            expectListingsFollowTheRecords (library, juce::String (own ? "this connection: " : "another connection: ") + sql);
        }
    }
}

TEST (LibraryOrderTable, ManyWritesAtOnceAndWritesThroughTheRecordWriterKeepTheListingTrue)
{
    SearchLibrary library;
    qltest::searchInLibraryOrder (library, "{}");

    // All the inserts reach the listing in one step, as no search is made until the transaction
    // has ended.
    library.db->beginTransaction();

    // Volume repeats every 4 ids and Track every 7, so ids 28 apart have equal keys: 100 and 128
    // both get V0, track 2 and link 0. Only the recid orders them.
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
    // Writes through the controller and not through SQL of the test's own. The Library is given by
    // name, so the record's link to it has to be set by the writer.
    EXPECT_GT (library.writeRecord (record, false, 0, {}), 0);
    expectListingsFollowTheRecords (library, "record writer");
}

TEST (LibraryOrderTable, ListingsInsideATransactionAreNotKeptAndARollbackLeavesThemTrue)
{
    SearchLibrary library;
    qltest::searchInLibraryOrder (library, "{}");

    library.db->beginTransaction();
    library.db->execute ("INSERT INTO Vorlanmetadata (recid, Description, Volume, Track, _LibraryLink) VALUES (50, 'rain', 'V5', 1, 1)");
    // The uncommitted record 50 must already be listed, since the search runs on the connection
    // that wrote it.
    EXPECT_EQ (qltest::searchInLibraryOrder (library, "{}"), expectedOrder (library));
    EXPECT_EQ (qltest::searchInLibraryOrder (library, R"({"terms":[{"term":"rain"}]})"), expectedOrder (library, "rain"));
    // Takes record 50 away again. A listing kept from inside the transaction would still hold it.
    library.db->execute ("ROLLBACK");

    expectListingsFollowTheRecords (library, "after the rollback");
    // Compared with the fixed order as well, to show that the library itself is back where it
    // began and not just that search and select agree.
    EXPECT_EQ (qltest::searchInLibraryOrder (library, "{}"), SearchLibrary::libraryOrder());
}

TEST (LibraryOrderTable, AMissingOrDifferentIndexIsRebuiltOnOpen)
{
    // The second entry leaves an index of the right name that lacks Track. Looking for the name
    // alone would accept it, so the stored statement has to be compared.
    const char* const damages[] = {
        "DROP INDEX Vorlanbylibraryorder",
        "DROP INDEX Vorlanbylibraryorder; CREATE INDEX Vorlanbylibraryorder ON Vorlanmetadata (_LibraryLink, Volume)",
    };

    for (auto* damage : damages)
    {
        SearchLibrary library;
        EXPECT_EQ (library.db->execute (damage), 0) << damage;
        library.reopen();

        EXPECT_EQ (orderSchema (library), "Vorlanbylibraryorder") << damage;
        // SQLite keeps the text of the CREATE statement, so an exact comparison shows that the
        // index was made anew in its full form.
        EXPECT_EQ (library.query ("SELECT sql FROM sqlite_master WHERE name = 'Vorlanbylibraryorder'"),
                   QLLibraryOrderTable::indexStatement ("Vorlan")) << damage;
        EXPECT_EQ (qltest::searchInLibraryOrder (library, "{}"), SearchLibrary::libraryOrder()) << damage;
        // A write after the rebuilding shows that the listing also follows changes, and is not
        // merely right once after opening.
        library.db->execute ("UPDATE Vorlanmetadata SET Track = 9 WHERE recid = 9");
        expectListingsFollowTheRecords (library, damage);
    }
}

TEST (LibraryOrderTable, ALibraryWithTheFormerSideTableAndTriggersIsMigratedOnOpen)
{
    // What earlier versions kept in the file: a side table of sort keys, its index, and six
    // triggers on the records and Library rows that wrote into it.
    const char* const former[] = {
        "DROP INDEX Vorlanbylibraryorder",
        "CREATE TABLE `Vorlanorder` (`recid` INTEGER PRIMARY KEY, `weighting`, `Volume`, `Track`)",
        "CREATE INDEX `Vorlanorderindex` ON `Vorlanorder` (`weighting`, `Volume` DESC, `Track`)",
        "INSERT INTO Vorlanorder SELECT m.recid, l.weighting, m.Volume, m.Track FROM Vorlanmetadata m "
        "LEFT JOIN Vorlanrdb_Library l ON m._LibraryLink = l.recid",
        "CREATE TRIGGER `Vorlanorder_insert` AFTER INSERT ON Vorlanmetadata BEGIN INSERT OR REPLACE INTO Vorlanorder VALUES "
        "(new.recid, (SELECT weighting FROM Vorlanrdb_Library WHERE recid = new._LibraryLink), new.Volume, new.Track); END",
        "CREATE TRIGGER `Vorlanorder_update` AFTER UPDATE OF recid, _LibraryLink, Volume, Track ON Vorlanmetadata BEGIN "
        "DELETE FROM Vorlanorder WHERE recid = old.recid; INSERT OR REPLACE INTO Vorlanorder VALUES "
        "(new.recid, (SELECT weighting FROM Vorlanrdb_Library WHERE recid = new._LibraryLink), new.Volume, new.Track); END",
        "CREATE TRIGGER `Vorlanorder_delete` AFTER DELETE ON Vorlanmetadata BEGIN DELETE FROM Vorlanorder WHERE recid = old.recid; END",
        "CREATE TRIGGER `Vorlanorder_weighting` AFTER UPDATE OF recid, weighting ON Vorlanrdb_Library BEGIN "
        "UPDATE Vorlanorder SET weighting = new.weighting WHERE recid IN (SELECT recid FROM Vorlanmetadata WHERE _LibraryLink = new.recid); END",
        "CREATE TRIGGER `Vorlanorder_libraryadd` AFTER INSERT ON Vorlanrdb_Library BEGIN "
        "UPDATE Vorlanorder SET weighting = new.weighting WHERE recid IN (SELECT recid FROM Vorlanmetadata WHERE _LibraryLink = new.recid); END",
        "CREATE TRIGGER `Vorlanorder_libraryremove` AFTER DELETE ON Vorlanrdb_Library BEGIN "
        "UPDATE Vorlanorder SET weighting = NULL WHERE recid IN (SELECT recid FROM Vorlanmetadata WHERE _LibraryLink = old.recid); END",
    };

    SearchLibrary library;

    // The order counts: the table must exist before it is filled, and it is filled before the
    // triggers that maintain it are added.
    for (auto* sql : former)
        ASSERT_EQ (library.db->execute (sql), 0) << sql;

    // Confirms that the older schema is in place before the reopening. The new index would sort
    // ahead of it by name, so finding Vorlanorder first also shows that the index is gone.
    ASSERT_EQ (orderSchema (library).upToFirstOccurrenceOf (" ", false, false), "Vorlanorder");
    library.reopen();

    EXPECT_EQ (orderSchema (library), "Vorlanbylibraryorder");
    // The triggers must go together with the table. One left behind would write into a table that
    // no longer exists and make the write that fired it fail.
    EXPECT_EQ (library.query ("SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'Vorlanorder%'"), "0");
    EXPECT_EQ (qltest::searchInLibraryOrder (library, "{}"), SearchLibrary::libraryOrder());

    // Writes of every kind still work and keep the listing true.
    for (auto* sql : writes)
    {
        EXPECT_EQ (library.db->execute (sql), 0) << sql;
        expectListingsFollowTheRecords (library, juce::String ("after the migration: ") + sql);
    }
}

TEST (LibraryOrderTable, ALibraryWithoutWhatLibraryOrderNeedsGetsNoIndexAndIsStillOrdered)
{
    SearchLibrary library;
    // SQLite cannot change the collation of an existing column, so the records are copied aside
    // and the table is made again with Volume as NOCASE. Dropping the old table also drops its
    // indexes and triggers.
    library.db->execute ("CREATE TABLE v2 AS SELECT * FROM Vorlanmetadata");
    library.db->execute ("DROP TABLE Vorlanmetadata");
    library.db->execute ("CREATE TABLE Vorlanmetadata (recid INTEGER PRIMARY KEY, Description TEXT, Category TEXT, Volume TEXT COLLATE NOCASE, "
                         "Track INTEGER, _LibraryLink INTEGER, _PathnameLink INTEGER, _CategoryFullLink INTEGER, _PictureLink INTEGER)");
    library.db->execute ("INSERT INTO Vorlanmetadata SELECT recid, Description, Category, Volume, Track, _LibraryLink, _PathnameLink, "
                         "_CategoryFullLink, _PictureLink FROM v2");
    // Mixes the case of the volumes, without which both ways of sorting would agree. 'V1' and 'v1'
    // are equal under NOCASE, while by plain bytes every 'v' comes after every 'V'.
    library.db->execute ("UPDATE Vorlanmetadata SET Volume = lower(Volume) WHERE recid % 2 = 0");
    library.reopen();

    // Volume sorts without case here, which an index of plain values would not: no index.
    EXPECT_EQ (orderSchema (library), "");
    // The select uses the column's own collation, so it gives the caseless order that the search
    // has to match without the index.
    EXPECT_EQ (qltest::searchInLibraryOrder (library, "{}"), expectedOrder (library));
}

TEST (LibraryOrderTable, AFailingSearchLeavesTheKeptListingTrue)
{
    SearchLibrary library;
    // Fills the listing before anything fails, so that there is a good one to spoil.
    qltest::searchInLibraryOrder (library, "{}");

    // Text in braces reaches the full-text parser unchanged, which refuses it.
    qltest::LogCapture log;
    EXPECT_TRUE (qltest::searchInLibraryOrder (library, R"({"terms":[{"term":"{\"unbalanced}"}]})").empty());
    // The write falls between two failing searches. The second is the first to meet the change,
    // and its failure must not cause the moved record 3 to be taken as already dealt with.
    library.db->execute ("UPDATE Vorlanmetadata SET Volume = 'V0' WHERE recid = 3");
    EXPECT_TRUE (qltest::searchInLibraryOrder (library, R"({"terms":[{"term":"{(}"}]})").empty());

    expectListingsFollowTheRecords (library, "after failing searches");
}

TEST (LibraryOrderTable, ALibraryWhoseIdsAreTooSparseToKeepIsStillOrdered)
{
    SearchLibrary library;
    // One id far above the others: anything laid out by id would need room for 90 million entries
    // to hold a few records.
    library.db->execute ("INSERT INTO Vorlanmetadata (recid, Description, Volume, Track, _LibraryLink) VALUES (90000000, 'rain far', 'V3', 1, 2)");

    // The first pass checks the library as it is, the second after record 2 has moved to V7. The
    // update at the end of the second pass changes no value.
    for (int i = 0; i < 2; ++i)
    {
        expectListingsFollowTheRecords (library, "sparse ids");
        library.db->execute ("UPDATE Vorlanmetadata SET Volume = 'V7' WHERE recid = 2");
    }

    // Without the far id the remaining ids lie close together again, and the listing must be right
    // across that change too.
    library.db->execute ("DELETE FROM Vorlanmetadata WHERE recid = 90000000");
    expectListingsFollowTheRecords (library, "dense again");
}
