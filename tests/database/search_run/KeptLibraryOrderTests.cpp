#include "SearchLibraryFixture.h"

#include "database/sqlite_controller/library_order/QLLibraryOrderCache.h"
#include "foundation/values/QLCFDictionary.h"

#include <algorithm>

using qltest::request;
using qltest::SearchLibrary;

namespace
{
const char* const requests[] = {
    R"({"terms":[{"term":"rain"}]})",
    R"({"terms":[{"term":"-rain"}]})",
    R"({"terms":[{"term":"door"}],"facets":[{"facet":"Library","value":"Hollywood Edge"},{"facet":"Pathname","value":"/Lib/Doors"}]})",
    R"({"mb":[{"field":"Volume","values":["V1","V2"]}],"facets":[{"facet":"Library","value":"Nature"}]})",
    R"({"facets":[{"facet":"Library","value":"n/a"}]})",
    R"({"vec":{"umid":"kept","items":[12,3,99,8,3]}})",
    R"({"vec":{"umid":"kept2","items":[12,3,8],"order":true}})",
};
}

TEST (KeptLibraryOrder, SearchesAfterAWholeListingGiveTheSameIdsInTheSameOrder)
{
    SearchLibrary library;

    // Ties across libraries of equal weighting and within one library, a record whose library
    // row is missing, and one id above all others.
    library.db->execute ("UPDATE Vorlanrdb_Library SET weighting = 0 WHERE Library = 'Nature'");
    library.db->execute ("INSERT INTO Vorlanmetadata (recid, Description, Volume, Track, _LibraryLink) "
                         "SELECT 20, 'rain drops', 'V2', 1, recid FROM Vorlanrdb_Library WHERE Library = 'Hollywood Edge'");
    library.db->execute ("INSERT INTO Vorlanmetadata (recid, Description, Volume, Track, _LibraryLink) VALUES (21, 'door rain', 'V1', 1, 77)");
    library.db->execute ("INSERT INTO Vorlanmetadata (recid, Description, Volume, Track, _LibraryLink) "
                         "SELECT 500, 'rain door', 'V2', 1, recid FROM Vorlanrdb_Library WHERE Library = 'Nature'");

    std::vector<std::vector<int>> bySort;

    for (auto* r : requests)
        bySort.push_back (qltest::searchInLibraryOrder (library, r));

    const auto whole = qltest::searchInLibraryOrder (library, "{}");
    EXPECT_EQ (whole, (std::vector<int> { 21, 9, 3, 7, 20, 500, 4, 8, 1, 10, 2, 5, 6, 12, 11 }));
    EXPECT_EQ (qltest::searchInLibraryOrder (library, "{}"), whole);

    for (size_t i = 0; i < bySort.size(); ++i)
        EXPECT_EQ (qltest::searchInLibraryOrder (library, requests[i]), bySort[i]) << requests[i];

    EXPECT_EQ (bySort[0], (std::vector<int> { 21, 7, 20, 500, 1, 2 }));
}

TEST (KeptLibraryOrder, WritesWeightingChangesAndOtherConnectionsAreSeenByTheNextSearch)
{
    SearchLibrary library;
    EXPECT_EQ (qltest::searchInLibraryOrder (library, "{}"), SearchLibrary::libraryOrder());

    library.setFacetWeighting (boost::make_shared<juce::StringArray> (juce::StringArray { "Nature", "Hollywood Edge", "Hollywood Classics" }), "Library");
    EXPECT_EQ (qltest::searchInLibraryOrder (library, "{}"), (std::vector<int> { 9, 7, 8, 1, 2, 3, 4, 10, 5, 6, 12, 11 }));

    library.db->execute ("UPDATE Vorlanmetadata SET Volume = 'V9' WHERE recid = 1");
    EXPECT_EQ (qltest::searchInLibraryOrder (library, R"({"terms":[{"term":"rain"}]})"), (std::vector<int> { 1, 7, 2 }));
    EXPECT_EQ (qltest::searchInLibraryOrder (library, "{}"), (std::vector<int> { 9, 1, 7, 8, 2, 3, 4, 10, 5, 6, 12, 11 }));

    {
        QLSQLite other;
        ASSERT_EQ (other.open (library.file.getFullPathName(), false), "");
        EXPECT_EQ (other.execute ("UPDATE Vorlanmetadata SET Volume = 'V8' WHERE recid = 2"), 0);
    }

    EXPECT_EQ (qltest::searchInLibraryOrder (library, R"({"terms":[{"term":"rain"}]})"), (std::vector<int> { 1, 2, 7 }));
    EXPECT_EQ (qltest::searchInLibraryOrder (library, "{}"), (std::vector<int> { 9, 1, 2, 7, 8, 3, 4, 10, 5, 6, 12, 11 }));

    // A library table made anew changes no row, only the schema: every weighting is now missing.
    library.db->execute ("DROP TABLE Vorlanrdb_Library");
    library.db->execute ("CREATE TABLE Vorlanrdb_Library (recid INTEGER PRIMARY KEY, Library TEXT UNIQUE, weighting INTEGER)");
    const std::vector<int> byVolume { 1, 2, 5, 6, 12, 3, 7, 4, 8, 10, 11, 9 };
    EXPECT_EQ (qltest::searchInLibraryOrder (library, "{}"), byVolume);

    library.reopen();
    EXPECT_EQ (qltest::searchInLibraryOrder (library, "{}"), byVolume);
    EXPECT_EQ (qltest::searchInLibraryOrder (library, R"({"terms":[{"term":"rain"}]})"), (std::vector<int> { 1, 2, 7 }));
}

TEST (KeptLibraryOrder, RecordsAScanWritesInOneTransactionTakeTheirPlacesInTheKeptListing)
{
    SearchLibrary library;
    EXPECT_EQ (qltest::searchInLibraryOrder (library, "{}"), SearchLibrary::libraryOrder());

    auto write = [&library] (const char* path, const char* libraryName, const char* volume, const char* track)
    {
        auto r = boost::make_shared<QLCFDictionary>();
        r->setString (path, "FilePath");
        r->setString (libraryName, "Library");
        r->setString (volume, "Volume");
        r->setString (track, "Track");
        return library.addRecord (r, true, 0, false);
    };

    // The writer logs its own inserts while the triggers are suspended: the listing is caught up
    // from that log, and must equal the one read whole from the index.
    library.db->beginTransaction();
    const int edge = write ("/Lib/Doors/new.wav", "Hollywood Edge", "V1", "2");
    const int nature = write ("/Lib/Rain/new.wav", "Nature", "V3", "1");
    library.db->endTransaction();
    ASSERT_GT (edge, 0);
    ASSERT_GT (nature, 0);

    const std::vector<int> expected { 9, 3, 4, 10, edge, nature, 7, 8, 1, 2, 5, 6, 12, 11 };
    EXPECT_EQ (qltest::searchInLibraryOrder (library, "{}"), expected);

    library.reopen();
    EXPECT_EQ (qltest::searchInLibraryOrder (library, "{}"), expected);
}

TEST (KeptLibraryOrder, OrdersIdsByTheListingAndRefusesListingsItCannotIndex)
{
    auto db = boost::make_shared<QLSQLite>();
    ASSERT_EQ (db->openInMemory(), "");
    const auto stamp = QLLibraryOrderCache::stampOf (db, "Vorlan");
    ASSERT_TRUE (stamp.isNotEmpty());

    std::vector<int> descending;

    for (int id = 100; id > 0; --id)
        descending.push_back (id);

    QLLibraryOrderCache kept;
    kept.store (db, stamp, descending);
    EXPECT_TRUE (kept.isValidFor (db, stamp));
    EXPECT_FALSE (kept.isValidFor (boost::make_shared<QLSQLite>(), stamp));

    // Few ids are sorted, many are marked on the listing: both drop strangers and repeats.
    std::vector<int> few { 1, 42, -3, 5, 200, 42 };
    kept.orderIDs (few);
    EXPECT_EQ (few, (std::vector<int> { 42, 5, 1 }));
    std::vector<int> many { 1, 9, 1, 7, 5, 3, 3, 150 };
    kept.orderIDs (many);
    EXPECT_EQ (many, (std::vector<int> { 9, 7, 5, 3, 1 }));

    // A listing long enough to be walked in stretches by threads of their own: what each holds
    // comes out in the listing's order, across the stretches' edges, strangers and repeats dropped.
    std::vector<int> shuffled;
    constexpr int longListing = 5000000;

    for (int i = 0; i < longListing; ++i)
        shuffled.push_back ((int) (((juce::int64) i * 7919) % longListing));

    kept.store (db, stamp, shuffled);
    ASSERT_EQ (kept.getOrder().size(), (size_t) longListing);
    std::vector<int> wanted { -1, longListing, 3 };
    std::vector<int> expected;

    for (size_t i = 0; i < shuffled.size(); ++i)
        if (shuffled[i] % 3 == 0 || i % 1000003 < 2 || i + 1 == shuffled.size())
            expected.push_back (shuffled[i]);

    for (auto it = expected.rbegin(); it != expected.rend(); ++it)
        wanted.push_back (*it);

    kept.orderIDs (wanted);
    EXPECT_EQ (wanted, expected);

    kept.store (db, stamp, descending);
    db->execute ("CREATE TABLE t (x)");
    EXPECT_FALSE (kept.isValidFor (db, QLLibraryOrderCache::stampOf (db, "Vorlan")));

    for (const auto& listing : { std::vector<int> { 1, 2, 1 }, std::vector<int> { 1, -2 }, std::vector<int> { 1, 100000000 } })
    {
        kept.store (db, stamp, listing);
        EXPECT_FALSE (kept.isValidFor (db, stamp));
        EXPECT_TRUE (kept.getOrder().empty());
    }
}

TEST (KeptLibraryOrder, FirstSearchesAfterOpeningFollowWritesOfEitherConnection)
{
    SearchLibrary library;

    // Twelve thousand records more, some in libraries of equal weighting (merged), some in one
    // of their own.
    library.db->execute ("UPDATE Vorlanrdb_Library SET weighting = 0 WHERE Library = 'Nature'");
    library.db->beginTransaction();
    for (int i = 100; i < 12100; ++i)
        library.db->execute ("INSERT INTO Vorlanmetadata (recid, Description, Volume, Track, _LibraryLink) SELECT " + juce::String (i)
                             + ", 'extra', 'V" + juce::String (i % 7) + "', " + juce::String (i % 13) + ", recid FROM Vorlanrdb_Library "
                             + "WHERE Library = '" + (i % 3 == 0 ? "Nature" : i % 3 == 1 ? "Hollywood Edge" : "Hollywood Classics") + "'");
    library.db->endTransaction();

    const auto bySelect = [&library]
    {
        return library.select ("SELECT m.recid FROM Vorlanmetadata m LEFT JOIN Vorlanrdb_Library l ON m._LibraryLink = l.recid "
                               "ORDER BY l.weighting, m.Volume DESC, m.Track, m.recid", {});
    };

    // Just opened, nothing read: a search that finds a few records orders them by their rows, one
    // that finds many reads the whole listing, and the listing then answers the rest.
    library.reopen();
    EXPECT_EQ (qltest::searchInLibraryOrder (library, R"({"terms":[{"term":"rain"}]})"), (std::vector<int> { 7, 1, 2 }));
    auto extra = bySelect();
    extra.erase (std::remove_if (extra.begin(), extra.end(), [] (int id) { return id < 100; }), extra.end());
    EXPECT_EQ (qltest::searchInLibraryOrder (library, R"({"terms":[{"term":"extra"}]})"), extra);
    EXPECT_EQ (qltest::searchInLibraryOrder (library, "{}"), bySelect());
    library.reopen();
    EXPECT_EQ (qltest::searchInLibraryOrder (library, "{}"), bySelect());

    // This connection writes before the first search: the listing is caught up.
    library.reopen();
    library.db->execute ("UPDATE Vorlanmetadata SET Volume = 'V99' WHERE recid IN (1, 5000, 12000)");
    library.db->execute ("DELETE FROM Vorlanmetadata WHERE recid = 7000");
    EXPECT_EQ (qltest::searchInLibraryOrder (library, "{}"), bySelect());
    EXPECT_EQ (qltest::searchInLibraryOrder (library, R"({"terms":[{"term":"rain"}]})"), (std::vector<int> { 1, 7, 2 }));

    // Caught up again and again in place: records that go to the very front and the very end of
    // their library, a new record past every id the listing has placed, one taken out and put
    // back, and a record moved from one library to another.
    library.db->execute ("UPDATE Vorlanmetadata SET Volume = 'A' WHERE recid IN (3, 9000)");
    library.db->execute ("INSERT INTO Vorlanmetadata (recid, Description, Volume, Track, _LibraryLink) "
                         "SELECT 20000, 'extra', 'V3', 1, recid FROM Vorlanrdb_Library WHERE Library = 'Nature'");
    EXPECT_EQ (qltest::searchInLibraryOrder (library, "{}"), bySelect());
    library.db->execute ("DELETE FROM Vorlanmetadata WHERE recid = 100");
    library.db->execute ("INSERT INTO Vorlanmetadata (recid, Description, Volume, Track, _LibraryLink) "
                         "SELECT 100, 'extra', 'V1', 2, recid FROM Vorlanrdb_Library WHERE Library = 'Hollywood Edge'");
    library.db->execute ("UPDATE Vorlanmetadata SET Volume = 'Z', _LibraryLink = (SELECT recid FROM Vorlanrdb_Library "
                         "WHERE Library = 'Hollywood Classics') WHERE recid = 101");
    EXPECT_EQ (qltest::searchInLibraryOrder (library, "{}"), bySelect());
    EXPECT_EQ (qltest::searchInLibraryOrder (library, R"({"terms":[{"term":"extra"}]})").size(), bySelect().size() - 12);

    // Another connection commits before the first search: the listing is read anew.
    library.reopen();
    {
        QLSQLite other;
        ASSERT_EQ (other.open (library.file.getFullPathName(), false), "");
        EXPECT_EQ (other.execute ("UPDATE Vorlanmetadata SET Volume = 'V0' WHERE recid = 1"), 0);
    }
    EXPECT_EQ (qltest::searchInLibraryOrder (library, "{}"), bySelect());

    // Opened twice in a row.
    library.reopen();
    library.reopen();
    EXPECT_EQ (qltest::searchInLibraryOrder (library, "{}"), bySelect());
}
