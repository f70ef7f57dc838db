/*
 * Checks how the controller turns library weightings, a sort field and sort directions into an
 * order of record ids, and how it loads an id list into its id table. Each test builds its own
 * SearchLibrary, changes preferences, members or tables, runs ordering operations and compares the
 * ids with an order worked out from the fixture records. Some operations work on library.results
 * and announce through resultsChanged, others reorder a vector that the test passes in. Where a
 * test needs fresh name lists or has to see what was really written to the file, it calls
 * reopen().
 */
#include "SearchLibraryFixture.h"

using qltest::request;
using qltest::SearchLibrary;

TEST (ResultOrdering, FacetWeightingStoresListPositionsAndLibraryOrderFollowsThem)
{
    SearchLibrary library;
    library.setFacetWeighting (boost::make_shared<juce::StringArray> (juce::StringArray { "Hollywood Classics", "Nature", "Hollywood Edge" }), "library");

    // A weighting is the position in the given list. The facet was passed as "library", so its
    // name is matched without regard to case. This query sorts by name, which is why the weights
    // read 0, 2, 1.
    EXPECT_EQ (library.query ("SELECT Library || '=' || weighting FROM Vorlanrdb_Library ORDER BY Library"),
               "Hollywood Classics=0,Hollywood Edge=2,Nature=1");
    EXPECT_EQ (*library.getLibraryWeighting(), juce::StringArray ("Hollywood Classics", "Nature", "Hollywood Edge"));

    library.searchOrderedByLibrary (request ("{}"));
    // Record 9 has no library, so its weighting is NULL, which SQLite sorts first. Hollywood
    // Classics follows with 5, 6, 12 from V3 and 11 from V1, then Nature with 7, 8 and 1, 2, then
    // Hollywood Edge with 3, 4 and 10.
    EXPECT_EQ (library.results, (std::vector<int> { 9, 5, 6, 12, 11, 7, 8, 1, 2, 3, 4, 10 }));

    // Nothing for an unknown facet, a null list or an empty field.
    library.setFacetWeighting (boost::make_shared<juce::StringArray> (juce::StringArray { "Nature" }), "Nope");
    library.setFacetWeighting (nullptr, "Library");
    library.setFacetWeighting (boost::make_shared<juce::StringArray> (juce::StringArray { "Nature" }), "");
    EXPECT_EQ (library.getLibraryWeighting()->joinIntoString (","), "Hollywood Classics,Nature,Hollywood Edge");
}

TEST (ResultOrdering, TwoValuesGetWeightsZeroAndOne)
{
    SearchLibrary library;
    // Both libraries start with the same weighting, so the order checked below can only come from
    // the list.
    library.db->execute ("DELETE FROM Vorlanrdb_Library; INSERT INTO Vorlanrdb_Library (Library, weighting) VALUES ('A', 5), ('B', 5)");
    library.setFacetWeighting (boost::make_shared<juce::StringArray> (juce::StringArray { "B", "A" }), "Library");

    EXPECT_EQ (library.query ("SELECT Library || weighting FROM Vorlanrdb_Library ORDER BY weighting"), "B0,A1");
    EXPECT_EQ (*library.getLibraryWeighting(), juce::StringArray ("B", "A"));

    library.db->execute ("DROP TABLE Vorlanrdb_Library");
    library.reopen();
    // Without a library facet the result is a null pointer, not an empty list.
    EXPECT_EQ (library.getLibraryWeighting(), nullptr);
}

TEST (ResultOrdering, OrderClauseNamesTheSortColumnOrFallsBack)
{
    SearchLibrary library;

    struct Case { const char* field; bool ascending; bool libraryWeighting; const char* clause; };
    // A valid sort field wins even with library weighting on, and Artwork sorts by its link
    // column. The record-id clause appears only when there is no field and library weighting is
    // off.
    const Case cases[] = {
        { "Artwork",     true,  true,  " order by `Vorlanmetadata`.`_PictureLink` COLLATE NOCASE  ASC" },
        { "Description", false, true,  " order by `Vorlanmetadata`.`Description` COLLATE NOCASE  DESC" },
        { "Descripton",  true,  false, "" },
        { "",            true,  true,  "" },
        { "",            true,  false, " order by `Vorlanmetadata`.`RecID`" },
    };

    for (const auto& c : cases)
    {
        library.setSortField (c.field, c.ascending);
        library.libraryWeightingValue = c.libraryWeighting;
        EXPECT_EQ (library.buildOrderClause(), c.clause) << c.field;
    }
}

TEST (ResultOrdering, ReorderingTheResultsWithoutSortFieldSortsByRecIDAndAnnounces)
{
    SearchLibrary library;
    library.results = { 12, 3, 7, 1 };
    std::vector<bool> posts;
    library.resultsChanged.connect ([&posts] (bool replaced) { posts.push_back (replaced); });

    library.recIDsInTempTableOrdered();
    // Library weighting is on here, yet its order would be 3, 7, 1, 12: this reorder does not
    // apply it.
    EXPECT_EQ (library.results, (std::vector<int> { 1, 3, 7, 12 }));

    library.setSortField ("Description", true);
    library.recIDsInTempTableOrdered();
    // NOCASE puts "big cat roar" first; a binary comparison would place its small b after every
    // capital and give 7, 1, 3, 12.
    EXPECT_EQ (library.results, (std::vector<int> { 12, 7, 1, 3 }));

    EXPECT_TRUE (qltest::waitUntil ([&] { return ! posts.empty(); }));
    // Two reorders ran before the wait, but a single post is expected.
    EXPECT_EQ (posts, std::vector<bool> { true });
}

TEST (ResultOrdering, RejectedReorderEmptiesTheResultsAndAnnounces)
{
    SearchLibrary library;
    qltest::LogCapture log;
    library.results = { 1, 2 };
    std::vector<bool> posts;
    library.resultsChanged.connect ([&posts] (bool replaced) { posts.push_back (replaced); });

    library.db->execute ("ALTER TABLE Vorlanmetadata RENAME TO Elsewhere");
    library.recIDsInTempTableOrdered();

    EXPECT_TRUE (library.results.empty());
    EXPECT_TRUE (qltest::waitUntil ([&] { return ! posts.empty(); }));
    EXPECT_EQ (posts, std::vector<bool> { true });
}

TEST (ResultOrdering, OrderRecIDsDropsIdsWithoutRecordInEveryOrder)
{
    SearchLibrary library;

    library.setSortField ("Description", true);
    std::vector<int> ids { 7, 99, 3 };
    library.orderRecIDs (ids);
    EXPECT_EQ (ids, (std::vector<int> { 7, 3 })) << "Rain forest birds, Wooden door slam";

    library.setSortField ("", true);
    ids = { 1, 99, 3, 9 };
    library.orderRecIDs (ids);
    // Record 9 has no weighting, 3 is in Hollywood Edge (0) and 1 in Nature (1).
    EXPECT_EQ (ids, (std::vector<int> { 9, 3, 1 }));

    library.sortDirections.set ("Track", "asc");
    // Any direction given here replaces the default library order: the weightings would put 2
    // (Nature) before 5 and 11. The unknown word counts as descending, so 5 (V3) precedes 11 (V1)
    // on track 1.
    library.sortDirections.set ("Volume", "sideways");
    ids = { 2, 5, 11 };
    library.orderRecIDs (ids);
    EXPECT_EQ (ids, (std::vector<int> { 5, 11, 2 })) << "track ascending, then volume descending";

    // The directions set above are still there and would give 3, 1 (same track, V2 before V1), but
    // they no longer count once library weighting is off.
    library.libraryWeightingValue = false;
    ids = { 3, 1 };
    library.orderRecIDs (ids);
    EXPECT_EQ (ids, (std::vector<int> { 1, 3 })) << "no sort field and no library order: record-id order";

    library.setSortField ("Nope", true);
    ids = { 3, 1 };
    library.orderRecIDs (ids);
    EXPECT_EQ (ids, (std::vector<int> { 3, 1 })) << "a sort field that is no column and no library order: unchanged";
}

TEST (ResultOrdering, RecIDsInTempTableKeepsOnlyIdsWithRecords)
{
    SearchLibrary library;
    library.db->execute ("DELETE FROM Vorlanmetadata WHERE recid = 4");

    std::vector<int> ids { 5, 4, 2, 200 };
    library.recIDsInTempTable (ids);
    // Sorted first because only the set of ids is checked, not their order.
    std::sort (ids.begin(), ids.end());
    EXPECT_EQ (ids, (std::vector<int> { 2, 5 }));
}

TEST (ResultOrdering, TempRecIDTableRefusesEmptyAndDuplicateListsAndClosesItsTransaction)
{
    SearchLibrary library;
    qltest::LogCapture log;
    const auto table = QLIdTables::getTempRecIDTableName();
    EXPECT_EQ (table.length(), 32);
    EXPECT_TRUE (table.containsOnly ("0123456789abcdef"));

    std::vector<int> ids { 3, 1 };
    EXPECT_TRUE (library.createTempRecIDTable (&ids));

    std::vector<int> none;
    EXPECT_FALSE (library.createTempRecIDTable (&none));
    EXPECT_FALSE (library.createTempRecIDTable (nullptr));
    EXPECT_EQ (library.query ("SELECT _tempRecID FROM `" + table + "` ORDER BY 1"), "1,3") << "the previous table stays";

    std::vector<int> duplicates { 5, 6, 5 };
    EXPECT_FALSE (library.createTempRecIDTable (&duplicates));
    EXPECT_FALSE (library.db->isInTransaction());
    // The table still exists, but the earlier ids 1 and 3 are gone as well as the 5 and 6 that
    // came before the duplicate.
    EXPECT_EQ (library.query ("SELECT count(*) FROM `" + table + "`"), "0") << "no partial list";

    // A later write is committed, not swallowed by a transaction left open.
    library.db->execute ("UPDATE Vorlanmetadata SET Volume = 'V9' WHERE recid = 1");
    library.reopen();
    EXPECT_EQ (library.query ("SELECT Volume FROM Vorlanmetadata WHERE recid = 1"), "V9");
}
