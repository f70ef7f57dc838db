// A connection opened to yield reads the file as any other does, but its raw reads outside the
// SQLite lock wait while a search of the process runs and go on where they stood once it has
// ended; its wrapper calls, made under the lock, never wait.
#include "SQLiteTestSupport.h"

#include "database/sqlite/SQLiteLock.h"
#include "database/sqlite/SQLiteYieldingReads.h"

#include <sqlite3.h>

#include <atomic>
#include <thread>

using namespace qltest;

namespace
{
/** A table of a few hundred pages, and what a sum over it gives. */
juce::String fillManyPages (QLSQLite& db)
{
    EXPECT_EQ (db.execute ("CREATE TABLE t (n INTEGER, b BLOB); "
                           "WITH RECURSIVE k(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM k WHERE n < 3000) "
                           "INSERT INTO t SELECT n, randomblob(8000) FROM k"), SQLITE_OK);
    return queryScalar (db, "SELECT sum(n) || ':' || sum(length(b)) FROM t");
}

const char* const sumSQL = "SELECT sum(n) || ':' || sum(length(b)) FROM t";
}

TEST (SQLiteYieldingReads, ARawReadWaitsWhileASearchRunsThenGivesTheSameRows)
{
    SQLiteFixture f;
    const auto expected = fillManyPages (*f.db);
    ASSERT_EQ (expected, "4501500:24000000");

    QLSQLite yielding;
    ASSERT_EQ (yielding.openYielding (f.file.getFullPathName()), "");

    // Under the SQLite lock (every wrapper call) a read goes on at once: the search it would wait
    // for may need that lock.
    const int before = SQLiteYieldingReads::waitsBegun();
    std::atomic<bool> done { false };
    juce::String got;
    std::thread reader;
    {
        const SQLiteYieldingReads::Search search;
        EXPECT_TRUE (SQLiteYieldingReads::isSearchUnderWay());
        EXPECT_EQ (queryScalar (yielding, "SELECT count(*) FROM t"), "3000");
        EXPECT_EQ (SQLiteYieldingReads::waitsBegun(), before);

        // Outside it, on the raw handle, as the whole-file check reads, the read stays where it is.
        sqlite3* handle = nullptr;
        {
            const SQLiteLock::ScopedLockType sl (getSQLiteLock());
            handle = yielding.getHandle();
            EXPECT_EQ (sqlite3_exec (handle, "PRAGMA cache_size=-256", nullptr, nullptr, nullptr), SQLITE_OK);
        }

        reader = std::thread ([&, handle]
        {
            sqlite3_stmt* statement = nullptr;
            if (sqlite3_prepare_v2 (handle, sumSQL, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step (statement) == SQLITE_ROW)
                got = juce::String (reinterpret_cast<const char*> (sqlite3_column_text (statement, 0)));
            sqlite3_finalize (statement);
            done = true;
        });

        EXPECT_TRUE (waitUntil ([&] { return SQLiteYieldingReads::waitsBegun() > before; })) << "the read never waited";
        EXPECT_FALSE (done.load()) << "the read went on while the search ran";
    }

    // A wait is bounded, so the read ends even if it were never let go.
    EXPECT_FALSE (SQLiteYieldingReads::isSearchUnderWay());
    EXPECT_TRUE (waitUntil ([&] { return done.load(); })) << "the read never went on";
    reader.join();
    EXPECT_EQ (got, expected);
}

TEST (SQLiteYieldingReads, WithoutASearchTheConnectionReadsAndWritesAsAnyOther)
{
    SQLiteFixture f;
    const auto expected = fillManyPages (*f.db);
    f.db.reset();

    QLSQLite yielding;
    ASSERT_EQ (yielding.openYielding (f.file.getFullPathName()), "");
    EXPECT_EQ (queryScalar (yielding, sumSQL), expected);
    EXPECT_EQ (yielding.execute ("UPDATE t SET n = n + 1 WHERE n = 1"), SQLITE_OK);
    EXPECT_EQ (queryScalar (yielding, "PRAGMA quick_check"), "ok");

    QLSQLite plain;
    ASSERT_EQ (plain.open (f.file.getFullPathName(), false), "");
    EXPECT_EQ (queryScalar (plain, "SELECT n FROM t WHERE rowid = 1"), "2");
}

// A write that has to wait for the file the waiting read holds lets that read go on at once,
// search or no search: otherwise each waits for the other, the read a few seconds at every page
// and the write until its bound. Both end while the search still runs.
TEST (SQLiteYieldingReads, AWriteThatWaitsForTheFileLetsAWaitingReadGoOn)
{
    SQLiteFixture f;
    const auto expected = fillManyPages (*f.db);

    QLSQLite yielding;
    ASSERT_EQ (yielding.openYielding (f.file.getFullPathName()), "");
    sqlite3* handle = nullptr;
    {
        const SQLiteLock::ScopedLockType sl (getSQLiteLock());
        handle = yielding.getHandle();
        ASSERT_EQ (sqlite3_exec (handle, "PRAGMA cache_size=-256", nullptr, nullptr, nullptr), SQLITE_OK);
    }

    const int before = SQLiteYieldingReads::waitsBegun();
    std::atomic<bool> read { false }, written { false };
    juce::String got;
    int writeResult = -1;
    const SQLiteYieldingReads::Search search;
    std::thread reader ([&, handle]
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2 (handle, sumSQL, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step (statement) == SQLITE_ROW)
            got = juce::String (reinterpret_cast<const char*> (sqlite3_column_text (statement, 0)));
        sqlite3_finalize (statement);
        read = true;
    });
    EXPECT_TRUE (waitUntil ([&] { return SQLiteYieldingReads::waitsBegun() > before; })) << "the read never waited";
    EXPECT_FALSE (read.load()) << "the read went on while the search ran";

    // The read holds the file: the write's commit waits for it.
    std::thread writer ([&]
    {
        writeResult = f.db->execute ("UPDATE t SET n = n WHERE rowid = 1");
        written = true;
    });
    EXPECT_TRUE (waitUntil ([&] { return read.load() && written.load(); })) << "read " << read.load() << ", written " << written.load();
    EXPECT_TRUE (SQLiteYieldingReads::isSearchUnderWay());
    reader.join();
    writer.join();
    EXPECT_EQ (got, expected);
    EXPECT_EQ (writeResult, SQLITE_OK);
}
