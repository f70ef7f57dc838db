#include "SearchLibraryFixture.h"

#include "database/sqlite/SQLiteLock.h"
#include "database/sqlite_controller/library_order/QLLibraryOrderCache.h"
#include "database/sqlite_controller/library_order/QLLibraryOrderFile.h"
#include "database/sqlite_controller/library_order/QLLibraryOrderTable.h"

#include <sqlite3.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <thread>

using qltest::orderBySelect;
using qltest::SearchLibrary;

namespace
{
/** Records from `first` on, written straight into the table in one transaction: 'extra' in every
    description, over the three libraries and a link without a Library row, with runs of equal
    Volume and Track, NULL Volumes and NULL or text Tracks. */
void addRecords (SearchLibrary& library, int first, int count)
{
    library.db->beginTransaction();
    auto insert = library.db->prepare ("INSERT INTO Vorlanmetadata (recid, Description, Volume, Track, _LibraryLink) VALUES (?1, ?2, ?3, ?4, ?5)");
    ASSERT_NE (insert, nullptr);

    for (int i = first; i < first + count; ++i)
    {
        insert->bindInt (1, i);
        insert->bindString (2, i % 11 == 0 ? "extra rain" : "extra");
        i % 17 == 0 ? insert->bind (3, SQLiteNull()) : insert->bindString (3, "V" + juce::String (i % 5));
        i % 19 == 0 ? insert->bind (4, SQLiteNull()) : i % 23 == 0 ? insert->bindString (4, "x") : insert->bindInt (4, i % 3);
        i % 29 == 0 ? insert->bindInt (5, 77) : insert->bindInt (5, 1 + i % 3);
        ASSERT_TRUE (insert->run());
    }

    library.db->endTransaction();
}

/** These tests are of the read in the background, which a listing kept beside the file at its
    last closing spares: a folder in the side file's place (not empty, so that no rename replaces
    it) keeps none there, as a folder nobody may write to would. */
void keepNoListingBeside (SearchLibrary& library)
{
    const auto side = QLLibraryOrderFile::sideFileOf (library.file);
    ASSERT_TRUE (side.createDirectory());
    ASSERT_TRUE (side.getChildFile ("kept").replaceWithText ("x"));
}

/** One past the highest and the lowest id: what recordsLeftToRead is given. */
size_t spanOfIds (SearchLibrary& library)
{
    const auto range = library.query ("SELECT max(recid) - min(recid) + 1 FROM Vorlanmetadata");
    return (size_t) range.getLargeIntValue();
}

/** Holds the SQLite lock from a moment at which the read in the background of the just reopened
    library has read part of the listing but not all (leastLeft records or more are left),
    reopening until such a moment is caught: the reading thread then waits before its next step
    until the lock goes. */
std::unique_ptr<SQLiteLock::ScopedLockType> holdWhileTheReadIsUnderWay (SearchLibrary& library, size_t leastLeft = 1)
{
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        library.reopen();
        const auto span = spanOfIds (library);
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + 10000.0;

        while (juce::Time::getMillisecondCounterHiRes() < deadline)
        {
            auto held = std::make_unique<SQLiteLock::ScopedLockType> (getSQLiteLock());

            if (! library.isReadingLibraryOrder())
                break;

            const auto left = library.libraryOrderCache->recordsLeftToRead (library.db, library.tablePrefix, span);

            // A read caught with less left than asked for is let go on, and caught anew after
            // another opening: on a busy machine it may run far before it is first seen.
            if (left >= leastLeft && left < span)
                return held;

            held.reset();
            std::this_thread::yield();
        }
    }

    return {};
}

const char* const searches[] = {
    "{}",
    R"({"terms":[{"term":"extra"}]})",
    R"({"terms":[{"term":"rain"}]})",
    R"({"terms":[{"term":"extra -rain"}]})",
};

std::vector<int> expectedFor (SearchLibrary& library, const char* search)
{
    if (juce::String (search) == "{}")
        return orderBySelect (library);

    if (juce::String (search).contains ("-rain"))
    {
        auto ids = orderBySelect (library, "extra");
        const auto rain = orderBySelect (library, "rain");
        ids.erase (std::remove_if (ids.begin(), ids.end(), [&rain] (int id) { return std::find (rain.begin(), rain.end(), id) != rain.end(); }),
                   ids.end());
        return ids;
    }

    return orderBySelect (library, juce::String (search).fromFirstOccurrenceOf ("term\":\"", false, false).upToFirstOccurrenceOf ("\"", false, false));
}
}

TEST (LibraryOrderReading, StepsOfAnySizeOnEitherConnectionGiveTheListingOfOneRead)
{
    SearchLibrary library;
    library.db->execute ("UPDATE Vorlanrdb_Library SET weighting = 0 WHERE Library = 'Nature'");
    addRecords (library, 100, 600);
    const auto expected = orderBySelect (library);

    QLSQLite other;
    ASSERT_EQ (other.open (library.file.getFullPathName(), false), "");

    // Libraries merged (equal weighting) and read alone, stopped anywhere within a run of equal
    // keys; every second step on another connection.
    for (const size_t records : { (size_t) 1, (size_t) 2, (size_t) 7, (size_t) 64, (size_t) 599, std::numeric_limits<size_t>::max() })
    {
        QLLibraryOrderTable::Reading reading;
        auto outcome = QLLibraryOrderTable::Reading::Outcome::more;

        for (int steps = 0; outcome == QLLibraryOrderTable::Reading::Outcome::more && steps < 2000; ++steps)
        {
            outcome = reading.step (steps % 2 == 0 ? *library.db : other, library.tablePrefix, records);

            if (outcome == QLLibraryOrderTable::Reading::Outcome::more)
                EXPECT_EQ (reading.ids.size(), (size_t) (steps + 1) * records) << records;
        }

        EXPECT_EQ (outcome, QLLibraryOrderTable::Reading::Outcome::finished) << records;
        EXPECT_EQ (reading.ids, expected) << records;
        EXPECT_FALSE (library.db->isInTransaction());
        EXPECT_FALSE (other.isInTransaction());
    }

    // Another connection commits between two steps on one connection: the read starts again and
    // lists the file as it now is.
    QLLibraryOrderTable::Reading reading;
    EXPECT_EQ (reading.step (*library.db, library.tablePrefix, 100), QLLibraryOrderTable::Reading::Outcome::more);
    EXPECT_EQ (other.execute ("UPDATE Vorlanmetadata SET Volume = 'A' WHERE recid IN (9, 150, 151)"), 0);
    EXPECT_EQ (other.execute ("DELETE FROM Vorlanmetadata WHERE recid = 3"), 0);

    while (reading.step (*library.db, library.tablePrefix, 100) == QLLibraryOrderTable::Reading::Outcome::more) {}

    EXPECT_EQ (reading.ids, orderBySelect (library));
}

// The read shared out among threads: libraries merged (equal weighting) and read alone, NULL and
// text keys, a link without a Library row, as one read of the file as the caller's connection
// sees it; and while another connection is about to commit (it waits for the caller's read to
// go) the threads get no read of the file and give up soon, and the caller reads it all itself
// instead of waiting for good; reads dropped before they finish leave nothing behind.
TEST (LibraryOrderReading, ThreadsOfTheirOwnGiveTheListingOfTheCallersRead)
{
    if (std::thread::hardware_concurrency() < 2)
        GTEST_SKIP() << "one processor: the listing is read on the caller's connection";

    SearchLibrary library;
    library.db->execute ("UPDATE Vorlanrdb_Library SET weighting = 0 WHERE Library = 'Nature'");
    addRecords (library, 100, 600);
    const auto expected = orderBySelect (library);
    const auto readInParts = [&library] (std::vector<int>& ids)
    {
        QLLibraryOrderTable::ParallelRead read (*library.db, library.tablePrefix, 1000);
        return read.finish (ids);
    };

    ASSERT_TRUE (QLLibraryOrderTable::ParallelRead::isPossible (*library.db));
    ASSERT_EQ (library.db->execute ("BEGIN"), 0);
    EXPECT_FALSE (QLLibraryOrderTable::ParallelRead::isPossible (*library.db)) << "inside a transaction";
    ASSERT_EQ (library.query ("SELECT count(*) FROM Vorlanmetadata").getIntValue(), (int) expected.size());
    std::vector<int> ids;
    EXPECT_TRUE (readInParts (ids));
    EXPECT_EQ (ids, expected);

    // Reads dropped unfinished, their threads stopped (inside their statements or before), leave
    // the caller's connection and transaction to the next read as they were.
    for (int round = 0; round < 20; ++round)
    {
        QLLibraryOrderTable::ParallelRead dropped (*library.db, library.tablePrefix, 1000);

        for (int later = 0; later < round * round; ++later)
            std::this_thread::yield();
    }

    ids.clear();
    EXPECT_TRUE (readInParts (ids));
    EXPECT_EQ (ids, expected);

    // Another connection's write waits to commit until the caller's read has ended.
    std::atomic<int> written { -1 };
    std::thread writer ([&]
    {
        sqlite3* other = nullptr;
        sqlite3_open_v2 (library.file.getFullPathName().toRawUTF8(), &other, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout (other, qltest::waitMilliseconds);
        written = sqlite3_exec (other, "UPDATE Vorlanmetadata SET Volume = 'A' WHERE recid IN (9, 150, 151)", nullptr, nullptr, nullptr);
        sqlite3_close (other);
    });

    // Until then no new read of the file begins: the threads meet it busy.
    const bool busy = qltest::waitUntil ([&]
    {
        sqlite3* probe = nullptr;
        sqlite3_open_v2 (library.file.getFullPathName().toRawUTF8(), &probe, SQLITE_OPEN_READONLY, nullptr);
        const int rc = sqlite3_exec (probe, "SELECT count(*) FROM Vorlanmetadata", nullptr, nullptr, nullptr);
        sqlite3_close (probe);
        return rc == SQLITE_BUSY;
    });
    EXPECT_TRUE (busy) << "the write never came to its commit";

    if (busy)
    {
        std::vector<int> meanwhile;
        EXPECT_TRUE (readInParts (meanwhile));
        EXPECT_EQ (meanwhile, expected);
        EXPECT_EQ (written.load(), -1);
    }

    EXPECT_EQ (library.db->execute ("COMMIT"), 0);
    writer.join();
    EXPECT_EQ (written.load(), SQLITE_OK);

    ids.clear();
    ASSERT_EQ (library.db->execute ("BEGIN"), 0);
    ASSERT_EQ (library.query ("SELECT count(*) FROM Vorlanmetadata").getIntValue(), (int) expected.size());
    EXPECT_TRUE (readInParts (ids));
    EXPECT_EQ (library.db->execute ("COMMIT"), 0);
    EXPECT_EQ (ids, orderBySelect (library));
    EXPECT_NE (ids, expected);
}

// A read in parts that comes while another read of the same state of the file is under way
// reads only the weightings after those the other has listed whole, wherever within a weighting
// (merged libraries or one alone) the other stopped; a place where no weighting begins is no
// place to go on from, and the whole listing is read.
TEST (LibraryOrderReading, ThreadsGoOnFromTheWeightingsAnotherReadListedWhole)
{
    if (std::thread::hardware_concurrency() < 2)
        GTEST_SKIP() << "one processor: the listing is read on the caller's connection";

    SearchLibrary library;
    library.db->execute ("UPDATE Vorlanrdb_Library SET weighting = 0 WHERE Library = 'Nature'");
    addRecords (library, 100, 600);
    const auto expected = orderBySelect (library);

    QLSQLite other;
    ASSERT_EQ (other.open (library.file.getFullPathName(), false), "");

    const auto readInPartsFrom = [&library] (std::vector<int> before, size_t fromLink)
    {
        std::vector<int> ids;
        EXPECT_EQ (library.db->execute ("BEGIN"), 0);
        EXPECT_GT (library.query ("SELECT count(*) FROM Vorlanmetadata").getIntValue(), 0);
        {
            QLLibraryOrderTable::ParallelRead read (*library.db, library.tablePrefix, 1000, std::move (before), fromLink);
            EXPECT_TRUE (read.finish (ids));
        }
        EXPECT_EQ (library.db->execute ("COMMIT"), 0);
        return ids;
    };

    std::vector<size_t> placesTried;

    for (const size_t records : { (size_t) 1, (size_t) 7, (size_t) 250 })
    {
        QLLibraryOrderTable::Reading reading;
        placesTried.clear();
        auto outcome = QLLibraryOrderTable::Reading::Outcome::more;

        while (outcome == QLLibraryOrderTable::Reading::Outcome::more)
        {
            outcome = reading.step (other, library.tablePrefix, records);
            ASSERT_NE (outcome, QLLibraryOrderTable::Reading::Outcome::failed);
            const auto link = reading.nextWeightingLink();

            if (link == 0 || std::find (placesTried.begin(), placesTried.end(), link) != placesTried.end())
                continue;

            placesTried.push_back (link);
            ASSERT_LE (reading.idsOfWeightingsRead(), reading.ids.size());
            const std::vector<int> before (reading.ids.begin(), reading.ids.begin() + (std::ptrdiff_t) reading.idsOfWeightingsRead());
            EXPECT_EQ (readInPartsFrom (before, link), expected) << records << " a step, from link " << link;

            // What is given is taken as it is, not read again.
            auto given = before;
            std::reverse (given.begin(), given.end());
            auto withGiven = given;
            withGiven.insert (withGiven.end(), expected.begin() + (std::ptrdiff_t) before.size(), expected.end());
            EXPECT_EQ (readInPartsFrom (given, link), withGiven) << records << " a step, from link " << link;
        }

        // The link of no Library row alone, Hollywood Edge with Nature, the third library; and the
        // end, where nothing is left to read.
        EXPECT_EQ (placesTried.size(), (size_t) 3) << records;
        EXPECT_EQ (reading.ids, expected);
    }

    // The second link of the merged weighting (Hollywood Edge's and Nature's) begins none: what is
    // given is dropped.
    ASSERT_EQ (placesTried.size(), (size_t) 3);
    size_t inside = 1;

    while (std::find (placesTried.begin(), placesTried.end(), inside) != placesTried.end())
        ++inside;

    ASSERT_LT (inside, placesTried.back());
    const std::vector<int> wrong (expected.begin(), expected.begin() + 10);
    EXPECT_EQ (readInPartsFrom (wrong, inside), expected);
}

TEST (BackgroundLibraryOrder, SearchesBeforeDuringAndAfterTheReadGiveTheSameIdsInTheSameOrder)
{
    SearchLibrary library;
    keepNoListingBeside (library);
    addRecords (library, 100, 40000);
    std::vector<std::vector<int>> expected;

    for (auto* search : searches)
        expected.push_back (expectedFor (library, search));

    // Before: opened while this thread holds the SQLite lock, so the read has not begun.
    ASSERT_TRUE (qltest::waitUntil ([&] { return ! library.isReadingLibraryOrder(); }));

    for (size_t i = 0; i < std::size (searches); ++i)
    {
        {
            const SQLiteLock::ScopedLockType held (getSQLiteLock());
            library.reopen();
            ASSERT_TRUE (library.isReadingLibraryOrder());
            EXPECT_EQ (qltest::searchInLibraryOrder (library, searches[i]), expected[i]) << "before " << searches[i];
        }

        ASSERT_TRUE (qltest::waitUntil ([&] { return ! library.isReadingLibraryOrder(); }));
        EXPECT_EQ (qltest::searchInLibraryOrder (library, searches[i]), expected[i]) << "before, again " << searches[i];
    }

    // During: part of the listing read.
    for (size_t i = 0; i < std::size (searches); ++i)
    {
        ASSERT_TRUE (qltest::waitUntil ([&] { return ! library.isReadingLibraryOrder(); }));
        auto held = holdWhileTheReadIsUnderWay (library);
        ASSERT_NE (held, nullptr);
        EXPECT_EQ (qltest::searchInLibraryOrder (library, searches[i]), expected[i]) << "during " << searches[i];
        held.reset();

        for (size_t j = 0; j < std::size (searches); ++j)
            EXPECT_EQ (qltest::searchInLibraryOrder (library, searches[j]), expected[j]) << "during, then " << searches[j];
    }

    // After: the read has ended on its own and its listing answers.
    library.reopen();
    std::atomic<int> ended { 0 };
    library.whenLibraryOrderRead ([&ended] { ++ended; });
    ASSERT_TRUE (qltest::waitUntil ([&] { return ended.load() == 1; }));
    EXPECT_FALSE (library.isReadingLibraryOrder());

    for (size_t i = 0; i < std::size (searches); ++i)
        EXPECT_EQ (qltest::searchInLibraryOrder (library, searches[i]), expected[i]) << "after " << searches[i];

    library.whenLibraryOrderRead ([&ended] { ++ended; });
    EXPECT_EQ (ended.load(), 2);
}

// The read in the background checks its own listing: the next search keeps it where its ids can
// be indexed and orders by the rows where they are too sparse, with the same ids either way.
TEST (BackgroundLibraryOrder, AListingReadInTheBackgroundIsKeptOnlyWhereItsIdsCanBeIndexed)
{
    SearchLibrary library;
    keepNoListingBeside (library);
    addRecords (library, 100, 3000);

    for (const bool sparse : { false, true })
    {
        if (sparse)
            ASSERT_EQ (library.db->execute ("INSERT INTO Vorlanmetadata (recid, Description, Volume, Track, _LibraryLink) "
                                            "VALUES (90000000, 'extra rain far', 'V3', 1, 2)"), 0);

        std::vector<std::vector<int>> expected;

        for (auto* search : searches)
            expected.push_back (expectedFor (library, search));

        library.reopen();
        std::atomic<bool> ended { false };
        library.whenLibraryOrderRead ([&ended] { ended = true; });
        ASSERT_TRUE (qltest::waitUntil ([&] { return ended.load(); }));

        for (size_t i = 0; i < std::size (searches); ++i)
            EXPECT_EQ (qltest::searchInLibraryOrder (library, searches[i]), expected[i]) << sparse << " " << searches[i];

        EXPECT_EQ (library.libraryOrderCache->getOrder().empty(), sparse);
    }
}

// A search while the read in the background has listed some weightings whole and much is left:
// the threads read the rest, and the listing is the one a read from the start gives.
TEST (BackgroundLibraryOrder, ASearchWhileMuchIsLeftToReadGoesOnFromTheWeightingsRead)
{
    SearchLibrary library;
    keepNoListingBeside (library);
    addRecords (library, 100, 100000);
    std::vector<std::vector<int>> expected;

    for (auto* search : searches)
        expected.push_back (expectedFor (library, search));

    for (size_t i = 0; i < std::size (searches); ++i)
    {
        ASSERT_TRUE (qltest::waitUntil ([&] { return ! library.isReadingLibraryOrder(); }));
        auto held = holdWhileTheReadIsUnderWay (library, 32768);
        ASSERT_NE (held, nullptr);
        EXPECT_GE (library.libraryOrderCache->recordsLeftToRead (library.db, library.tablePrefix, spanOfIds (library)), (size_t) 32768);
        EXPECT_EQ (qltest::searchInLibraryOrder (library, searches[i]), expected[i]) << "during " << searches[i];
        held.reset();

        for (size_t j = 0; j < std::size (searches); ++j)
            EXPECT_EQ (qltest::searchInLibraryOrder (library, searches[j]), expected[j]) << "during, then " << searches[j];
    }
}

TEST (BackgroundLibraryOrder, WritesDuringTheReadAreInTheListingOfEveryLaterSearch)
{
    SearchLibrary library;
    keepNoListingBeside (library);
    addRecords (library, 100, 40000);

    const char* const writes[] = {
        "UPDATE Vorlanmetadata SET Volume = 'A' WHERE recid IN (1, 5000, 60000)",
        "DELETE FROM Vorlanmetadata WHERE recid = 7000",
        "INSERT OR REPLACE INTO Vorlanmetadata (recid, Description, Volume, Track, _LibraryLink) VALUES (80000, 'extra', 'V3', 1, 2)",
        "UPDATE Vorlanrdb_Library SET weighting = 9 WHERE Library = 'Hollywood Edge'",
    };

    // This connection writes while the read is under way; the first search comes while it still
    // is (it cannot go on with what was read), or once it has ended (caught up).
    for (const bool searchAtOnce : { true, false })
    {
        for (auto* write : writes)
        {
            ASSERT_TRUE (qltest::waitUntil ([&] { return ! library.isReadingLibraryOrder(); }));
            auto held = holdWhileTheReadIsUnderWay (library);
            ASSERT_NE (held, nullptr);
            EXPECT_EQ (library.db->execute (write), 0) << write;

            if (! searchAtOnce)
            {
                held.reset();
                ASSERT_TRUE (qltest::waitUntil ([&] { return ! library.isReadingLibraryOrder(); }));
            }

            EXPECT_EQ (qltest::searchInLibraryOrder (library, R"({"terms":[{"term":"extra"}]})"), orderBySelect (library, "extra")) << write;
            held.reset();
            EXPECT_EQ (qltest::searchInLibraryOrder (library, "{}"), orderBySelect (library)) << write;
        }
    }

    // Another connection commits while the read is under way.
    ASSERT_TRUE (qltest::waitUntil ([&] { return ! library.isReadingLibraryOrder(); }));
    {
        auto held = holdWhileTheReadIsUnderWay (library);
        ASSERT_NE (held, nullptr);
        QLSQLite other;
        ASSERT_EQ (other.open (library.file.getFullPathName(), false), "");
        EXPECT_EQ (other.execute ("UPDATE Vorlanmetadata SET Volume = 'B' WHERE recid IN (2, 300)"), 0);
    }

    ASSERT_TRUE (qltest::waitUntil ([&] { return ! library.isReadingLibraryOrder(); }));
    EXPECT_EQ (qltest::searchInLibraryOrder (library, "{}"), orderBySelect (library));
}

// A step of the read that finds the file busy waits with the SQLite lock given up; a search that
// takes that lock meanwhile and asks after the read must get its answer, not wait for the step
// (which waits for the lock in turn). Another program holds the file for the length of the check.
TEST (BackgroundLibraryOrder, AReadWaitingForABusyFileLetsAThreadHoldingTheSQLiteLockAskAfterIt)
{
    SearchLibrary library;
    keepNoListingBeside (library);
    addRecords (library, 100, 40000);
    const auto expected = orderBySelect (library);

    sqlite3* other = nullptr;
    ASSERT_EQ (sqlite3_open_v2 (library.file.getFullPathName().toRawUTF8(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_busy_timeout (other, qltest::waitMilliseconds);
    {
        auto held = holdWhileTheReadIsUnderWay (library);
        ASSERT_NE (held, nullptr);
        ASSERT_EQ (sqlite3_exec (other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    ASSERT_TRUE (qltest::waitUntil ([] { return QLSQLite::wasBusyWaitedForWithin (1000); })) << "the read never met the file busy";

    std::atomic<bool> asked { false }, reading { false };
    std::thread search ([&]
    {
        const SQLiteLock::ScopedLockType held (getSQLiteLock());
        reading = library.isReadingLibraryOrder();
        asked = true;
    });

    if (! qltest::waitUntil ([&] { return asked.load(); }))
    {
        // Both threads wait for each other for good: end here rather than hang.
        ADD_FAILURE() << "asking after the read waited for the busy step";
        std::fflush (nullptr);
        std::_Exit (1);
    }

    search.join();
    EXPECT_TRUE (reading.load());

    EXPECT_EQ (sqlite3_exec (other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close (other);
    ASSERT_TRUE (qltest::waitUntil ([&] { return ! library.isReadingLibraryOrder(); }));
    EXPECT_EQ (qltest::searchInLibraryOrder (library, "{}"), expected);
}

TEST (BackgroundLibraryOrder, ALibraryReplacedWhileItsOrderIsReadNeverGetsThatListing)
{
    SearchLibrary library;
    keepNoListingBeside (library);
    const auto small = library.file.getSiblingFile ("small.sqlite");
    ASSERT_TRUE (library.file.copyFileTo (small));
    addRecords (library, 100, 40000);

    std::atomic<int> largeEnded { 0 }, smallEnded { 0 };
    {
        auto held = holdWhileTheReadIsUnderWay (library);
        ASSERT_NE (held, nullptr);
        library.whenLibraryOrderRead ([&largeEnded] { ++largeEnded; });
    }

    ASSERT_TRUE (library.openDatabaseFile (small).wasOk());
    library.db = library.database;
    const int largeEndedAtReplacing = largeEnded.load();
    library.whenLibraryOrderRead ([&smallEnded] { ++smallEnded; });
    ASSERT_TRUE (qltest::waitUntil ([&] { return smallEnded.load() == 1; }));

    EXPECT_EQ (qltest::searchInLibraryOrder (library, "{}"), SearchLibrary::libraryOrder());
    EXPECT_EQ (qltest::searchInLibraryOrder (library, R"({"terms":[{"term":"rain"}]})"), orderBySelect (library, "rain"));
    EXPECT_EQ (largeEnded.load(), largeEndedAtReplacing);

    // A library in memory has nothing to read.
    ASSERT_TRUE (library.createDatabase ("Scratch", "", true).wasOk());
    EXPECT_FALSE (library.isReadingLibraryOrder());
    library.whenLibraryOrderRead ([&smallEnded] { ++smallEnded; });
    EXPECT_EQ (smallEnded.load(), 2);
}
