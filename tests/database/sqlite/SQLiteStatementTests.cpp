/*
 * Takes prepared statements through their whole life on real SQLite databases: binding, running,
 * fetching rows, waiting for locks and outliving their connection. Two ways of running recur:
 * run() reports success as a bool, while execute() returns an error text, empty on success, and
 * leaves the rows to be fetched. LogCapture makes log lines and assertions part of the expected
 * result, so it has to exist before the call it observes. The tests of busy files need a second
 * connection that holds the write lock, and the last ones suspend triggers and watch what brings
 * them back.
 */
#include "SQLiteTestSupport.h"

#include "database/sqlite/QLExceptions.h"
#include "database/sqlite/SQLiteLock.h"
#include "foundation/values/QLCFDictionary.h"

#include <sqlite3.h>

#include <atomic>
#include <thread>

using namespace qltest;

namespace
{
/** typeof() and text of the single value that a statement with one parameter stored. */
std::pair<juce::String, juce::String> storeAndReadBack (SQLiteFixture& f, const boost::any& value, bool boundWhereItLies = false)
{
    // The table is made anew so that the queries below see exactly one row. Column x has no
    // declared type and so no affinity, which means SQLite keeps the storage class that was bound.
    f.db->execute ("DROP TABLE IF EXISTS v; CREATE TABLE v (x);");
    auto insert = f.db->prepare ("INSERT INTO v VALUES (?)");
    if (boundWhereItLies)
    {
        EXPECT_TRUE (insert->runWith ({ &value }));
    }
    else
    {
        insert->bind (1, value);
        EXPECT_TRUE (insert->run());
    }
    // quote() renders the value as an SQL literal, so text '7' differs from integer 7 and a blob
    // shows as hex.
    return { f.scalar ("SELECT typeof(x) FROM v"), f.scalar ("SELECT quote(x) FROM v") };
}


/** A file with table t whose write lock a second connection holds until it commits. */
struct BusyFileFixture : public SQLiteFixture
{
    // As a member of the derived struct, the holder is destroyed before the base's connection and
    // file.
    QLSQLite holder;

    BusyFileFixture()
    {
        // The table has to exist before the holder begins its transaction, because from then on
        // this connection cannot write.
        db->execute ("CREATE TABLE t (a);");
        EXPECT_EQ (holder.open (file.getFullPathName(), false), "");
        // BEGIN IMMEDIATE takes the write lock at once instead of at the first write. The
        // uncommitted row 0 is why later tests count two rows after one insert of their own.
        EXPECT_EQ (holder.execute ("BEGIN IMMEDIATE; INSERT INTO t VALUES (0);"), SQLITE_OK);
    }
};
}

TEST (SQLiteStatementBind, EachStoredTypeBindsAsItsSQLiteType)
{
    struct Case { const char* name; boost::any value; const char* type; const char* quoted; };

    juce::MemoryBlock bytes ("ab", 2);
    // The values probe the edges of each type: 4000000000 does not fit a signed 32-bit integer, 1
    // << 40 needs 64 bits, and a blob holder of negative size must give an empty blob. The string
    // literal is split before the "e" because a hex escape would otherwise take that letter as
    // another digit.
    const Case cases[] = {
        { "juce string",       juce::String (juce::CharPointer_UTF8 ("Gr\xc3\xbc\xc3\x9f" "e 12\" Vinyl")), "text", "'Grüße 12\" Vinyl'" },
        { "identifier",        juce::Identifier ("Category"), "text",    "'Category'" },
        { "std string",        std::string ("it's"),          "text",    "'it''s'" },
        { "memory block",      bytes,                         "blob",    "X'6162'" },
        { "shared block",      boost::make_shared<juce::MemoryBlock> (bytes), "blob", "X'6162'" },
        { "int",               -7,                            "integer", "-7" },
        { "unsigned int",      4000000000u,                   "integer", "4000000000" },
        { "int64",             (juce::int64) 1 << 40,         "integer", "1099511627776" },
        { "double",            2.5,                           "real",    "2.5" },
        { "float",             0.25f,                         "real",    "0.25" },
        { "bool",              true,                          "integer", "1" },
        { "blob holder",       SQLiteBlobHolder { 3 },        "blob",    "X'000000'" },
        { "negative holder",   SQLiteBlobHolder { -3 },       "blob",    "X''" },
        { "null marker",       SQLiteNull(),                  "null",    "NULL" },
        { "var text",          juce::var ("x"),               "text",    "'x'" },
        { "var int64",         juce::var ((juce::int64) 1 << 33), "integer", "8589934592" },
        { "var bool",          juce::var (false),             "integer", "0" },
        { "void var",          juce::var(),                   "null",    "NULL" },
    };

    SQLiteFixture f;
    LogCapture log;

    // Bound from the statement's own copy (bind, then run) and where the value lies (runWith).
    for (const bool inPlace : { false, true })
        for (auto& c : cases)
        {
            auto [type, quoted] = storeAndReadBack (f, c.value, inPlace);
            EXPECT_EQ (type, c.type) << c.name << (inPlace ? ", in place" : "");
            EXPECT_EQ (quoted, juce::String (juce::CharPointer_UTF8 (c.quoted))) << c.name << (inPlace ? ", in place" : "");
        }

    // Counted over both passes: none of these types may raise an assertion on the way.
    EXPECT_EQ (countAssertions (log), 0) << log.lines().joinIntoString ("\n");
}

TEST (SQLiteStatementBind, TextIsStoredAsItsUTF8BytesAndFoundByTheSameText)
{
    // The characters are code points, as SQLite's length() counts them, not bytes. F09F948A is
    // four bytes but one character, so with "boom" the length is 5 while the hex shows eight
    // bytes.
    struct Case { const char* name; const char* utf8; const char* hex; int characters; };
    const Case cases[] = {
        { "empty",                 "",                                          "",                         0 },
        { "accent and en dash",    "Gr\xc3\xaa" "le \xe2\x80\x93 far",           "4772C3AA6C6520E2809320666172", 11 },
        { "outside the BMP",       "\xf0\x9f\x94\x8a" "boom",                   "F09F948A626F6F6D",         5 },
        { "CJK",                   "\xe9\x9b\xb7",                              "E99BB7",                   1 },
    };

    SQLiteFixture f;
    LogCapture log;

    for (auto& c : cases)
    {
        const juce::String text (juce::CharPointer_UTF8 (c.utf8));
        f.db->execute ("DROP TABLE IF EXISTS v; CREATE TABLE v (x);");
        auto insert = f.db->prepare ("INSERT INTO v VALUES (?)");
        insert->bindString (1, text);
        ASSERT_TRUE (insert->run()) << c.name;

        EXPECT_EQ (f.scalar ("SELECT typeof(x) FROM v"), "text") << c.name;
        // hex() shows the stored bytes themselves, so a wrong conversion on the way in cannot be
        // hidden by the opposite one on the way out.
        EXPECT_EQ (f.scalar ("SELECT hex(x) FROM v"), c.hex) << c.name;
        EXPECT_EQ (f.scalar ("SELECT length(x) FROM v"), juce::String (c.characters)) << c.name;

        // Searching by a bound parameter shows that text is converted the same way for storing and
        // for comparing.
        auto find = f.db->prepare ("SELECT count(*) FROM v WHERE x = ?");
        find->bindString (1, text);
        EXPECT_EQ (sqliteRowGetInt (find->executeAndFetchRow(), 0), 1) << c.name;
    }

    EXPECT_EQ (countAssertions (log), 0) << log.lines().joinIntoString ("\n");
}

TEST (SQLiteStatementBind, UnbindableValuesLeaveTheParameterNull)
{
    // A value that cannot be bound does not stop the insert: the run still succeeds and stores
    // NULL, and the assertions are the sign that something was refused.
    struct Case { const char* name; boost::any value; int assertions; };

    juce::Array<juce::var> list { 1, 2 };
    const Case cases[] = {
        { "array var",  juce::var (list),  2 }, // once when stored, once when bound
        { "object var", juce::var (new juce::DynamicObject()), 2 },
        { "other type", juce::Point<int> (1, 2), 1 },
    };

    SQLiteFixture f;

    for (const bool inPlace : { false, true })
        for (auto& c : cases)
        {
            // A capture for each case, so that the counts do not add up across cases.
            LogCapture log;
            auto [type, quoted] = storeAndReadBack (f, c.value, inPlace);
            EXPECT_EQ (type, "null") << c.name;
            EXPECT_EQ (countAssertions (log), c.assertions) << c.name;
        }
}

TEST (SQLiteStatementBind, SecondBindOfAnIndexKeepsFirstPlainValueButLatestVar)
{
    SQLiteFixture f;
    LogCapture log;

    auto statement = f.db->prepare ("SELECT ?, ?");
    // For plain values the first bind of an index wins, so 10 stays and 20 is dropped; for a var
    // the later one replaces the earlier. The four binds together raise one assertion.
    statement->bindInt (1, 10);
    statement->bindInt (1, 20);
    statement->bindVar (2, "first");
    statement->bindVar (2, "second");

    auto row = statement->executeAndFetchRow();
    EXPECT_EQ (sqliteRowGetInt (row, 0), 10);
    EXPECT_EQ (sqliteRowGetString (row, 1), "second");
    EXPECT_EQ (countAssertions (log), 1);
}

TEST (SQLiteStatementBind, MissingValueIsLoggedWithCountsAndStaysNull)
{
    SQLiteFixture f;
    f.db->execute ("CREATE TABLE t (a, b);");

    LogCapture log;
    auto statement = f.db->prepare ("INSERT INTO t VALUES (?, ?)");
    statement->bindString (1, "only");
    EXPECT_TRUE (statement->run());

    // BindCount is the number of parameters in the SQL and Vector the number of values given, here
    // two against one. The mismatch is logged, but the statement still runs.
    EXPECT_EQ (countLines (log, "INSERT INTO t VALUES (?, ?) BindCount:2 Vector:1"), 1);
    // Joining text with NULL gives NULL in SQLite, so b goes through quote() to become the word
    // NULL.
    EXPECT_EQ (f.scalar ("SELECT a || '/' || quote(b) FROM t"), "only/NULL");
}

TEST (SQLiteStatementBind, StoredValuesLastOnlyUntilTheNextExecution)
{
    SQLiteFixture f;
    f.db->execute ("CREATE TABLE t (a);");
    auto insert = f.db->prepare ("INSERT INTO t VALUES (?)");

    // The keys are parameter numbers, which start at 1 as in SQLite.
    std::map<int, boost::any> values { { 1, juce::String ("one") } };
    EXPECT_TRUE (insert->bindAllAndRun (values));
    // SQLite itself keeps bindings when a statement is reset, so clearing them is the statement
    // class's own rule, and callers must bind again before each run.
    EXPECT_TRUE (insert->values.empty());

    // Reused without binding again: the parameter is NULL, not the previous value.
    LogCapture log;
    EXPECT_TRUE (insert->run());
    EXPECT_TRUE (log.contains ("BindCount:1 Vector:0"));
    // group_concat() skips NULL values; quote() turns the second row into text so that it shows
    // up.
    EXPECT_EQ (f.scalar ("SELECT group_concat(quote(a), ',') FROM t"), "'one',NULL");
}

TEST (SQLiteStatementRun, BusyFileIsRetriedElevenTimesThenGivesUp)
{
    BusyFileFixture f;
    auto& holder = f.holder;

    // A busy handler that declines to wait is asked once per step that finds the file busy.
    int steps = 0;
    sqlite3_busy_handler (f.db->getHandle(), [] (void* counter, int) { ++*static_cast<int*> (counter); return 0; }, &steps);

    auto insert = f.db->prepare ("INSERT INTO t VALUES (1)");
    LogCapture log;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    EXPECT_FALSE (insert->run());
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;

    // One first attempt and ten retries.
    EXPECT_EQ (steps, 11);
    // The lower bound shows that run() pauses between attempts: 50 ms over ten pauses is 5 ms each
    // on average.
    EXPECT_GE (elapsed, 50.0);
    EXPECT_LT (elapsed, qltest::waitSeconds * 1000.0) << "gave up after its retries, well before a minute";
    EXPECT_EQ (countLines (log, "SQLite Locked up"), 1);

}

TEST (SQLiteStatementRun, BusyFileSucceedsWhenTheHolderLetsGoInTime)
{
    BusyFileFixture f;
    auto& holder = f.holder;

    // The holder commits on another thread once run() has found the file busy; the commit needs
    // the SQLite lock that run() gives up while it sleeps. The handler declines to wait, as
    // none does by default: it only tells that a step found the file busy.
    std::atomic<bool> busy { false };
    // The handler is called on the thread that runs the insert while the releaser polls the flag,
    // hence the atomic.
    sqlite3_busy_handler (f.db->getHandle(), [] (void* flag, int) { *static_cast<std::atomic<bool>*> (flag) = true; return 0; }, &busy);
    std::thread releaser ([&holder, &busy]
    {
        // Waiting for the flag ensures that the insert meets the lock at least once; an earlier
        // commit would let it through without a retry.
        qltest::waitUntil ([&busy] { return busy.load(); });
        holder.execute ("COMMIT;");
    });

    auto insert = f.db->prepare ("INSERT INTO t VALUES (1)");
    LogCapture log;
    EXPECT_TRUE (insert->run());
    // Joined before the count and before the locals go, because the thread refers to both holder
    // and busy.
    releaser.join();

    EXPECT_FALSE (log.contains ("SQLite Locked up"));
    // The holder's row 0 and the row inserted here.
    EXPECT_EQ (f.scalar ("SELECT count(*) FROM t"), "2");
}

TEST (SQLiteStatementRun, ExecuteWaitsOutAFileHeldBusyByAnotherThread)
{
    BusyFileFixture f;
    auto& holder = f.holder;

    // Far beyond the ten repeats that run() allows; the holder needs the SQLite lock, which the
    // wait must give up completely although execute() holds it around its step.
    auto insert = f.db->prepare ("INSERT INTO t VALUES (1)");
    const auto start = juce::Time::getMillisecondCounterHiRes();
    std::thread releaser ([&holder] { juce::Thread::sleep (150); holder.execute ("COMMIT;"); });
    EXPECT_EQ (insert->execute(), "");
    // Returning any earlier than the commit, at about 150 ms, would mean that execute() had not
    // waited; 100 leaves some slack for the timers.
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - start, 100.0);
    releaser.join();

    EXPECT_EQ (f.scalar ("SELECT count(*) FROM t"), "2");
}

// A lock that is never let go fails the step once the connection's bound has passed, whether
// another connection holds the file (busy) or a statement of its own holds the table (locked);
// the step gives the lock back to SQLite, so the holder can go on afterwards.
TEST (SQLiteStatementRun, AStepThatNeverGetsItsLockFailsAtTheBound)
{
    // The two passes meet different SQLite results. A lock held by another connection is
    // SQLITE_BUSY, while a table in use by a statement of the same connection is SQLITE_LOCKED.
    // Both have to end at the same bound.
    for (const bool ownStatement : { false, true })
    {
        SCOPED_TRACE (ownStatement ? "a statement of the same connection" : "another connection");
        BusyFileFixture f;
        // A small bound lets the blocked step give up well within the time that waitUntil allows.
        f.db->setBusyTimeout (200);
        boost::shared_ptr<SQLiteStatement> reading;
        if (ownStatement)
        {
            // The holder lets go first, so that the unfinished SELECT below is the one thing
            // standing in the way.
            EXPECT_EQ (f.holder.execute ("COMMIT;"), SQLITE_OK);
            reading = f.db->prepare ("SELECT a FROM t");
            ASSERT_EQ (reading->execute(), "");
            // Standing on a row means that the SELECT is still active, and SQLite refuses DROP
            // TABLE while it is.
            ASSERT_TRUE (reading->hasRow);
        }

        auto blocked = f.db->prepare (ownStatement ? "DROP TABLE t" : "INSERT INTO t VALUES (1)");
        LogCapture log;
        std::atomic<bool> done { false };
        juce::String outcome;
        // The step runs on a thread of its own so that one that never returns is reported through
        // ended and does not hang the test. The outcome is written before done is set and read
        // after the join.
        std::thread stepper ([&] { outcome = blocked->execute(); done = true; });
        const bool ended = qltest::waitUntil ([&done] { return done.load(); });
        if (! ended)
        {
            // Let the step through so that the test can end.
            if (ownStatement)
                reading->reset();
            else
                f.holder.execute ("COMMIT;");
        }
        stepper.join();

        EXPECT_TRUE (ended);
        EXPECT_EQ (outcome, "sqlite error:0");
        // The message tells the two cases apart: "database table is locked" for the same
        // connection, "database is locked" for another one. One line is expected however often the
        // step was repeated.
        EXPECT_EQ (countLines (log, ownStatement ? "SQLite Locked up: database table is locked: DROP TABLE t"
                                                 : "SQLite Locked up: database is locked: INSERT INTO t VALUES (1)"), 1);

        if (ownStatement)
            reading->reset();
        else
            EXPECT_EQ (f.holder.execute ("COMMIT;"), SQLITE_OK);
        // The same statement object is executed again, which shows that the failure left it usable
        // once the lock is gone.
        EXPECT_EQ (blocked->execute(), "");
        // After the DROP the schema is empty; after the INSERT the table holds the holder's row
        // and the new one.
        EXPECT_EQ (f.scalar (ownStatement ? "SELECT count(*) FROM sqlite_master" : "SELECT count(*) FROM t"), ownStatement ? "0" : "2");
    }
}

TEST (SQLiteStatementRun, OutcomesOfRunAndExecute)
{
    SQLiteFixture f;
    f.db->execute ("CREATE TABLE t (id INTEGER PRIMARY KEY, n INTEGER NOT NULL);"
                   "INSERT INTO t VALUES (1, 1);");

    // Each text in lines must be logged exactly once, and an empty list demands that nothing is
    // logged at all.
    struct Case { const char* sql; bool viaExecute; bool succeeds; std::vector<juce::String> lines; };
    // The order matters: the failing inserts store nothing, so id 2 is still free for the last
    // case. A query given to run() succeeds but logs 100, which is SQLITE_ROW. Text in an INTEGER
    // PRIMARY KEY column is a type mismatch in SQLite, whereas other columns would store it.
    const Case cases[] = {
        { "SELECT n FROM t",                    false, true,  { "SQLITE Error:100" } },
        { "INSERT INTO t VALUES (1, 2)",        true,  false, { "Primary Key Violation", "INSERT INTO t VALUES (1, 2)", "sqlite error:0" } },
        { "INSERT INTO t VALUES (1, 2)",        false, false, { "Primary Key Violation", "INSERT INTO t VALUES (1, 2)" } },
        { "INSERT INTO t VALUES ('text', 2)",   false, false, { "Attempted to insert wrong type" } },
        { "INSERT INTO t VALUES (2, 2)",        false, true,  {} },
    };

    for (auto& c : cases)
    {
        LogCapture log;
        auto statement = f.db->prepare (c.sql);

        if (c.viaExecute)
            EXPECT_EQ (statement->execute(), c.succeeds ? "" : "sqlite error:0") << c.sql;
        else
            EXPECT_EQ (statement->run(), c.succeeds) << c.sql;

        for (auto& line : c.lines)
            EXPECT_EQ (countLines (log, line), 1) << c.sql << ": " << line;

        if (c.lines.empty())
            EXPECT_TRUE (log.lines().isEmpty()) << c.sql;
    }
}

TEST (SQLiteStatementRun, StepErrorsReachTheCallerAndReleaseTheLock)
{
    SQLiteFixture f;
    // The smallest 64-bit integer has no positive counterpart, so abs() overflows. SQLite reports
    // this while stepping, so prepare() still succeeds.
    const juce::String overflow ("abs(-9223372036854775808)");

    auto failing = f.db->prepare ("SELECT " + overflow);
    // EXPECT_THROW checks the type alone; the inner handler looks at the message and then throws
    // the exception on.
    EXPECT_THROW (
        {
            try { failing->execute(); }
            catch (const QLExceptions::UnknownError& e)
            {
                EXPECT_STREQ (e.what(), "UnknownError: step failed: integer overflow");
                throw;
            }
        },
        QLExceptions::UnknownError);

    // The first half yields a row, so execute() succeeds. fetchRow() steps on before it hands that
    // row over, and so the overflow in the second half already surfaces at the first fetch.
    auto failingLater = f.db->prepare ("SELECT 1 UNION ALL SELECT " + overflow);
    EXPECT_EQ (failingLater->execute(), "");
    EXPECT_THROW (failingLater->fetchRow(), QLExceptions::UnknownError);

    bool lockFree = false;
    // Asked from another thread, because a re-entrant lock would admit the thread that still holds
    // it and hide a missing release.
    std::thread other ([&lockFree] {
        lockFree = getSQLiteLock().tryEnter();
        if (lockFree)
            getSQLiteLock().exit();
    });
    other.join();
    EXPECT_TRUE (lockFree);
}

TEST (SQLiteStatementFetch, RowsEndWithAnEmptyRow)
{
    SQLiteFixture f;
    f.db->execute ("CREATE TABLE t (a); INSERT INTO t VALUES (1); INSERT INTO t VALUES (2);");

    auto statement = f.db->prepare ("SELECT a FROM t ORDER BY a");
    EXPECT_EQ (statement->execute(), "");
    EXPECT_EQ (sqliteRowGetInt (statement->fetchRow(), 0), 1);
    EXPECT_EQ (sqliteRowGetInt (statement->fetchRow(), 0), 2);
    EXPECT_TRUE (statement->fetchRow().empty());
    // Fetching past the end must stay empty. Another step at this point would make SQLite start
    // the query over and return the first row again.
    EXPECT_TRUE (statement->fetchRow().empty());

    auto none = f.db->prepare ("SELECT a FROM t WHERE a > 5");
    EXPECT_TRUE (none->executeAndFetchRow().empty());

    // The same statement runs again after binding again.
    auto byValue = f.db->prepare ("SELECT a * 10 FROM t WHERE a = ?");
    for (int a : { 1, 2 })
    {
        // Binding index 1 a second time works here because the execution in between used up the
        // earlier value; without it the first value would be kept.
        byValue->bindInt (1, a);
        EXPECT_EQ (sqliteRowGetInt (byValue->executeAndFetchRow(), 0), a * 10);
    }

    EXPECT_EQ (statement->getColumnCount(), 1);
    EXPECT_EQ (statement->getColumnName (0), "a");

    // Appending text prepares the whole statement again.
    statement->appendSQL (" DESC");
    EXPECT_EQ (statement->getSQL(), "SELECT a FROM t ORDER BY a DESC");
    EXPECT_EQ (sqliteRowGetInt (statement->executeAndFetchRow(), 0), 2);
}

TEST (SQLiteStatementFetch, RowHelpersConvertBetweenStorageClasses)
{
    SQLiteFixture f;
    // The pointer to the statement is a temporary that ends with this line, while the row is still
    // read below.
    auto row = f.db->prepare ("SELECT NULL, 7, 2.5, 'abc', x''")->executeAndFetchRow();
    ASSERT_EQ (row.size(), 5u);

    // As an integer, -1 stands for NULL, a fraction and an empty blob alike, so it cannot be told
    // from a stored -1. Text is parsed, and without leading digits it gives 0.
    const int ints[] = { -1, 7, -1, 0, -1 };
    const char* strings[] = { "", "7", "2.5", "abc", "" };

    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (sqliteRowGetInt (row, i), ints[i]) << i;
        EXPECT_EQ (sqliteRowGetString (row, i), strings[i]) << i;
    }

    // Numbers and NULL have no blob form and give null. Text gives its bytes, and an empty blob
    // gives a block of size 0, so null and empty remain distinct.
    EXPECT_EQ (sqliteRowGetBlob (row, 0), nullptr);
    EXPECT_EQ (sqliteRowGetBlob (row, 1), nullptr);
    EXPECT_EQ (sqliteRowGetBlob (row, 2), nullptr);
    ASSERT_NE (sqliteRowGetBlob (row, 3), nullptr);
    EXPECT_EQ (*sqliteRowGetBlob (row, 3), juce::MemoryBlock ("abc", 3));
    ASSERT_NE (sqliteRowGetBlob (row, 4), nullptr);
    EXPECT_EQ (sqliteRowGetBlob (row, 4)->getSize(), 0u);

    // The row has columns 0 to 4; an index on either side of them reads like NULL.
    EXPECT_EQ (sqliteRowGetInt (row, 5), -1);
    EXPECT_EQ (sqliteRowGetString (row, -1), "");
    EXPECT_EQ (sqliteRowGetBlob (row, 5), nullptr);
}

TEST (SQLiteStatementFetch, RowHelpersReadWideIntegersAsTextAndBlobsAsUtf8)
{
    SQLiteFixture f;
    // 1099511627776 is 2 to the power of 40, so reading it as text must not pass through a 32-bit
    // integer. The blob holds the UTF-8 bytes of "abé".
    auto row = f.db->prepare ("SELECT -5, 1099511627776, x'6162c3a9'")->executeAndFetchRow();
    ASSERT_EQ (row.size(), 3u);

    EXPECT_EQ (sqliteRowGetString (row, 0), "-5");
    EXPECT_EQ (sqliteRowGetString (row, 1), "1099511627776");
    EXPECT_EQ (sqliteRowGetString (row, 2), juce::String (juce::CharPointer_UTF8 ("ab\xc3\xa9")));
    EXPECT_EQ (sqliteRowGetBlob (row, 0), nullptr);
    EXPECT_EQ (sqliteRowGetBlob (row, 1), nullptr);
}

TEST (SQLiteStatementFetch, TextAndMessagesThatAreNotUTF8ReadAsReplacements)
{
    // Found by fuzzing tag database files: text columns and SQLite's own messages carry the file's
    // bytes, which became JUCE strings unchecked and were read past their ends.
    SQLiteFixture f;
    const juce::String replacement = juce::String::charToString (0xfffd);
    struct Case { const char* name; const char* sql; juce::String text; };
    // CAST of a blob to TEXT keeps the bytes without checking them, which is how malformed text
    // gets into a column here. UTF-8 has no five-byte form, so each byte from fb to bc becomes one
    // replacement, five in all. The sequence e2 82 lacks its third byte and becomes a single one,
    // while c0 and af give one each.
    const Case cases[] = {
        { "five-byte form", "CAST(x'61fbb4a7b2bc62' AS TEXT)", "a" + juce::String::repeatedString (replacement, 5) + "b" },
        { "cut short",      "CAST(x'6162e282' AS TEXT)",       "ab" + replacement },
        { "overlong blob",  "x'c0af7a'",                       replacement + replacement + "z" },
        { "well formed",    "'caf\xc3\xa9'",                 juce::CharPointer_UTF8 ("caf\xc3\xa9") },
    };
    for (const auto& c : cases)
    {
        const auto sql = juce::String ("SELECT ") + juce::String (juce::CharPointer_UTF8 (c.sql)) + " AS value";
        EXPECT_EQ (sqliteRowGetString (f.db->prepare (sql)->executeAndFetchRow(), 0), c.text) << c.name;
        // The statement is prepared a second time to read the same value through forEachRow, which
        // must decode it as the fetched row does.
        auto inPlace = f.db->prepare (sql);
        ASSERT_EQ (inPlace->execute(), "") << c.name;
        inPlace->forEachRow ([&] (const SQLiteColumns& columns) { EXPECT_EQ (columns.getString (0), c.text) << c.name; });
    }

    // A schema entry whose name is not UTF-8: SQLite names it in its message.
    EXPECT_EQ (f.db->execute ("CREATE TABLE a (x); PRAGMA writable_schema = ON;"
                              "INSERT INTO sqlite_master VALUES ('table', CAST(x'74fbb4a7b2bc' AS TEXT), CAST(x'74fbb4a7b2bc' AS TEXT), 0, 'CREATE TABLE garbage here');"),
              SQLITE_OK);
    f.db.reset();   // closed, so that the next connection reads the schema again
    LogCapture log;
    QLSQLite reopened;
    reopened.open (f.file.getFullPathName(), false);
    // SQLite parses the whole schema at first use, so even a query on the sound table a fails.
    EXPECT_NE (reopened.execute ("SELECT count(*) FROM a"), SQLITE_OK);
    EXPECT_TRUE (reopened.lastError.contains ("t" + juce::String::repeatedString (replacement, 5))) << reopened.lastError;

    // The damage note in the log and the damage handler read that message through the same check
    // (found by fuzzing tag database files: the note wrote past its string).
    juce::String damage;
    // The handler is set after the first failure, so the query is repeated to make the error reach
    // it.
    reopened.setDamageHandler ([&damage] (const juce::String& message) { damage = message; });
    EXPECT_NE (reopened.execute ("SELECT count(*) FROM a"), SQLITE_OK);
    EXPECT_TRUE (damage.contains ("t" + juce::String::repeatedString (replacement, 5))) << damage;
    EXPECT_TRUE (log.contains ("SQLite Corrupt: malformed database schema (t" + juce::String::repeatedString (replacement, 5)))
        << log.lines().joinIntoString ("\n");
}

TEST (SQLiteStatementFetch, IntegersKeepTheirLowBitsAndDoublesReadColumnZero)
{
    SQLiteFixture f;
    struct Case { const char* select; int asInt; double asDouble; };
    // 4294967297 is 2 to the power of 32 plus 1: as an int its low 32 bits leave 1, as a double it
    // stays exact. In ' 42abc' the leading blank and the trailing letters are ignored. A fraction
    // reads as -1, not rounded, whereas NULL is -1 as an int but 0.0 as a double.
    const Case cases[] = {
        { "4294967297",   1,   4294967297.0 },
        { "-1",           -1,  -1.0 },
        { "' 42abc'",     42,  42.0 },
        { "'abc'",        0,   0.0 },
        { "0.75",         -1,  0.75 },
        { "NULL",         -1,  0.0 },
    };

    for (auto& c : cases)
    {
        auto row = f.db->prepare (juce::String ("SELECT ") + c.select)->executeAndFetchRow();
        EXPECT_EQ (sqliteRowGetInt (row, 0), c.asInt) << c.select;
        EXPECT_DOUBLE_EQ (sqliteRowGetDouble (row), c.asDouble) << c.select;
    }

    // A row without columns reads as 0.0, as NULL does.
    EXPECT_EQ (sqliteRowGetDouble ({}), 0.0);
}

TEST (SQLiteStatementFetch, RowsReadInPlaceAgreeWithTheFetchedRowsHelpers)
{
    SQLiteFixture f;
    // One row for each kind of value: NULL, an integer beyond 32 bits, a fraction, text that
    // starts with a number, a blob holding the digits 12, an empty blob and a negative integer.
    f.db->execute ("CREATE TABLE t (k, v); INSERT INTO t VALUES (1, NULL); INSERT INTO t VALUES (2, 4294967297);"
                   "INSERT INTO t VALUES (3, 2.5); INSERT INTO t VALUES (4, ' 42abc'); INSERT INTO t VALUES (5, x'3132');"
                   "INSERT INTO t VALUES (6, x''); INSERT INTO t VALUES (7, -3);");

    auto fetched = f.db->prepare ("SELECT k, v FROM t ORDER BY k");
    ASSERT_EQ (fetched->execute(), "");
    std::vector<SQLiteRow> rows;
    // These copied rows are the reference for the in-place reading; an empty row marks the end.
    for (auto row = fetched->fetchRow(); ! row.empty(); row = fetched->fetchRow())
        rows.push_back (row);

    // The expected v of each row as a number: the blob x'3132' is read as the text "12", while
    // NULL and the empty blob both give 0.
    const double numbers[] = { 0.0, 4294967297.0, 2.5, 42.0, 12.0, 0.0, -3.0 };
    auto inPlace = f.db->prepare ("SELECT k, v FROM t ORDER BY k");
    ASSERT_EQ (inPlace->execute(), "");
    size_t index = 0;
    const int count = inPlace->forEachRow ([&] (const SQLiteColumns& columns)
    {
        // Guards the access below, because forEachRow could visit more rows than were fetched.
        // Inside the lambda a failed ASSERT leaves this one call and not the test.
        ASSERT_LT (index, rows.size());
        const auto& row = rows[index];
        EXPECT_EQ (columns.size(), 2);
        // Columns -1 and 2 do not exist, so both ways of reading must also agree outside the valid
        // range.
        for (int c = -1; c <= 2; ++c)
        {
            EXPECT_EQ (columns.getInt (c), sqliteRowGetInt (row, c)) << index << "/" << c;
            EXPECT_EQ (columns.getString (c), sqliteRowGetString (row, c)) << index << "/" << c;
        }
        EXPECT_DOUBLE_EQ (columns.getNumber (1), numbers[index]) << index;
        // Row 0 alone holds NULL; the empty blob in the sixth row is not null. Column 2, which
        // does not exist, counts as null.
        EXPECT_EQ (columns.isNull (1), index == 0) << index;
        EXPECT_TRUE (columns.isNull (2));
        ++index;
    });
    EXPECT_EQ (count, 7);
    EXPECT_EQ (index, rows.size());

    // The rows are used up, as fetchRow leaves them; the statement runs again once executed.
    EXPECT_EQ (inPlace->forEachRow ([] (const SQLiteColumns&) { ADD_FAILURE(); }), 0);
    ASSERT_EQ (inPlace->execute(), "");
    EXPECT_EQ (inPlace->forEachRow ([] (const SQLiteColumns&) {}), 7);
}

TEST (SQLiteStatementFetch, RowAsVarKeysColumnsByName)
{
    SQLiteFixture f;
    LogCapture log;

    // A blob becomes a string when its bytes are valid UTF-8, as x'6869' is. x'ff' is not and x''
    // is empty, so neither gets a property, and the two together raise one assertion. NULL does
    // keep its property, with a void value.
    auto statement = f.db->prepare ("SELECT 7 AS i, 2.5 AS d, 'abc' AS t, NULL AS n, x'6869' AS b, x'ff' AS bad, x'' AS empty");
    EXPECT_EQ (statement->execute(), "");
    auto row = statement->fetchRowAsVar();

    EXPECT_TRUE (row["i"].isInt64());
    EXPECT_EQ ((int) row["i"], 7);
    EXPECT_EQ ((double) row["d"], 2.5);
    EXPECT_EQ (row["t"].toString(), "abc");
    EXPECT_TRUE (row.hasProperty ("n"));
    EXPECT_TRUE (row["n"].isVoid());
    EXPECT_EQ (row["b"].toString(), "hi");
    EXPECT_FALSE (row.hasProperty ("bad"));
    EXPECT_FALSE (row.hasProperty ("empty"));
    EXPECT_EQ (countAssertions (log), 1);

    // With the single row used up, void marks the end.
    EXPECT_TRUE (statement->fetchRowAsVar().isVoid());
}

TEST (SQLiteStatementFetch, RowAsDictionaryKeysColumnsByName)
{
    SQLiteFixture f;
    // Unlike the var form, a dictionary keeps a blob as data without turning it into text. An
    // empty string is stored as a string, but an empty blob leaves its key out altogether.
    auto statement = f.db->prepare ("SELECT 7 AS i, 2.5 AS d, 'abc' AS t, '' AS e, NULL AS n, x'6869' AS b, x'' AS z");
    EXPECT_EQ (statement->execute(), "");

    auto record = statement->fetchRowAsDictionary();
    ASSERT_NE (record, nullptr);

    const std::pair<const char*, int> types[] = {
        { "i", QLCFDictionary::typeInteger }, { "d", QLCFDictionary::typeFloat }, { "t", QLCFDictionary::typeString },
        { "e", QLCFDictionary::typeString },  { "n", QLCFDictionary::typeNull },  { "b", QLCFDictionary::typeData },
        { "z", QLCFDictionary::typeAbsent },
    };

    for (auto& [key, type] : types)
        EXPECT_EQ (record->getValueType (key), type) << key;

    EXPECT_EQ (record->getInt64 ("i"), 7);
    EXPECT_EQ (record->getDouble ("d"), 2.5);
    EXPECT_EQ (record->getString ("t"), "abc");
    EXPECT_EQ (*record->getData ("b"), juce::MemoryBlock ("hi", 2));
    EXPECT_FALSE (record->hasKey ("z"));

    // Here the end of the rows is a null pointer.
    EXPECT_EQ (statement->fetchRowAsDictionary(), nullptr);
}

TEST (SQLiteStatementLifetime, ClosingReleasesLeakedStatementsAndBlobsWhichThenFailCleanly)
{
    boost::shared_ptr<SQLiteStatement> leaked;
    std::unique_ptr<SQLiteWriteBlob> stream;
    LogCapture log;

    {
        QLSQLite db;
        ASSERT_EQ (db.openInMemory(), "");
        db.execute ("CREATE TABLE t (a BLOB); INSERT INTO t VALUES (zeroblob(4));");
        leaked = db.prepare ("SELECT a FROM t");
        // Executed but not fetched, so the statement is still active when the connection closes.
        EXPECT_EQ (leaked->execute(), "");
        // openWriteBlob returns a plain pointer that the caller has to delete, hence the
        // unique_ptr.
        stream.reset (db.openWriteBlob ("t", "a", db.getLastInsertRowId()));
        ASSERT_NE (stream, nullptr);
    }

    EXPECT_EQ (countLines (log, "Closing leaked statement"), 1);
    // sqlite3_close refuses to close while statements or blobs are open, so a clean close shows
    // that both were released first.
    EXPECT_FALSE (log.contains ("error closing!"));

    // Both outlived their connection: they fail cleanly, and releasing them does not
    // finalise or close a handle a second time.
    EXPECT_TRUE (leaked->fetchRow().empty());
    EXPECT_FALSE (leaked->run());
    EXPECT_EQ (leaked->execute(), "sqlite error:0");
    EXPECT_EQ (leaked->getColumnCount(), 0);
    // Appending has to prepare the SQL again, which needs a connection, so this call throws where
    // the others return a failure.
    EXPECT_THROW (leaked->appendSQL (" WHERE a = 1"), int);
    EXPECT_FALSE (stream->write ("abcd", 4));
    leaked.reset();
    stream.reset();
}

TEST (SQLiteStatementLifetime, ThreadsShareTheLockWithoutLosingWork)
{
    TempFolder folder;
    QLSQLite shared;
    ASSERT_EQ (shared.open (folder.child ("shared.sqlite").getFullPathName(), false), "");
    shared.execute ("CREATE TABLE t (thread INTEGER, n INTEGER);");

    std::vector<std::thread> threads;

    // The threads share the connection, but each has a statement of its own, so the values bound
    // by one cannot mix with another's. t is captured by value because the loop goes on changing
    // it.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back ([&shared, t] {
            auto insert = shared.prepare ("INSERT INTO t VALUES (?, ?)");
            for (int n = 0; n < 100; ++n)
            {
                insert->bindInt (1, t);
                insert->bindInt (2, n);
                insert->run();
            }
        });

    for (auto& thread : threads)
        thread.join();

    auto count = shared.prepare ("SELECT count(*), count(DISTINCT thread) FROM t");
    auto row = count->executeAndFetchRow();
    // Four threads with 100 inserts each. The result of run() is not checked in the threads, so a
    // lost insert shows up in this count.
    EXPECT_EQ (sqliteRowGetInt (row, 0), 400);
    EXPECT_EQ (sqliteRowGetInt (row, 1), 4);
}

TEST (SQLiteWriteBlob, WritesInPlaceClippedToTheBlobLength)
{
    SQLiteFixture f;
    f.db->execute ("CREATE TABLE pictures (id INTEGER PRIMARY KEY, data BLOB);");

    auto insert = f.db->prepare ("INSERT INTO pictures (data) VALUES (?)");
    // Stores six zero bytes as room for the stream: SQLite's incremental blob access can overwrite
    // a blob but not change its length.
    insert->bind (1, SQLiteBlobHolder { 6 });
    ASSERT_TRUE (insert->run());

    std::unique_ptr<SQLiteWriteBlob> stream (f.db->openWriteBlob ("pictures", "data", f.db->getLastInsertRowId()));
    ASSERT_NE (stream, nullptr);
    EXPECT_EQ (stream->getTotalLength(), 6);
    EXPECT_TRUE (stream->write ("abcd", 4));
    // From position 4 two bytes still fit, so "ef" is written and "gh" is cut off, and the call
    // still reports success. The position ends at 6, not 8.
    EXPECT_TRUE (stream->write ("efgh", 4));
    EXPECT_EQ (stream->getPosition(), 6);
    EXPECT_TRUE (stream->setPosition (1));
    // Overwrites the byte at index 1 alone, turning "abcdef" into "aBcdef".
    EXPECT_TRUE (stream->write ("B", 1));
    // The stream is closed before the table is read back.
    stream.reset();

    EXPECT_EQ (f.scalar ("SELECT data FROM pictures"), "aBcdef");

    LogCapture log;
    // There is no row 99, so the blob cannot be opened: the result is null and one assertion is
    // raised.
    EXPECT_EQ (f.db->openWriteBlob ("pictures", "data", 99), nullptr);
    EXPECT_EQ (countAssertions (log), 1);
}

//==================================================================================================
// Trigger suspension: only statements let through run without the triggers, in the file and
// TEMP ones alike, and everything else brings them back exactly as they were.

namespace
{
/** Table t with an AFTER INSERT trigger in the file and one on the connection, each logging the
    new value into its own table. */
struct TriggeredFixture : public SQLiteFixture
{
    TriggeredFixture()
    {
        // The temporary trigger belongs to the connection and not to the file, so it names its
        // table as main.t. Its log table is an ordinary one, which lets a single query read both
        // counts.
        EXPECT_EQ (db->execute ("CREATE TABLE t (a); CREATE TABLE filelog (a); CREATE TABLE templog (a);"
                                "CREATE TRIGGER t_file AFTER INSERT ON t BEGIN INSERT INTO filelog VALUES (new.a); END;"
                                "CREATE TEMP TRIGGER t_temp AFTER INSERT ON main.t BEGIN INSERT INTO templog VALUES (new.a); END;"), SQLITE_OK);
    }

    // Gives the counts of the file trigger and the temporary one as "file/temp"; equal numbers
    // show that both were switched off and on together.
    juce::String logged()
    {
        return scalar ("SELECT (SELECT count(*) FROM filelog) || '/' || (SELECT count(*) FROM templog)");
    }

    bool insert (int value, bool letThrough)
    {
        auto statement = db->prepare ("INSERT INTO t VALUES (?1)");

        // The permission belongs to this one statement object and has to be given before it runs.
        if (letThrough)
            statement->letThroughSuspendedTriggers();

        statement->bind (1, value);
        return statement->run();
    }
};
}

TEST (SQLiteTriggerSuspension, OnlyStatementsLetThroughRunWithoutTriggersAndTheRestBringThemBack)
{
    TriggeredFixture f;
    // Its SQL text is kept because the trigger must come back word for word.
    const auto temporaryTrigger = f.scalar ("SELECT sql FROM sqlite_temp_master WHERE name = 't_temp'");

    ASSERT_TRUE (f.db->suspendTriggers ("t"));
    EXPECT_TRUE (f.insert (1, true));
    EXPECT_TRUE (f.db->areTriggersSuspended());

    // A statement that was not let through switches them on before it runs.
    EXPECT_TRUE (f.insert (2, false));
    EXPECT_FALSE (f.db->areTriggersSuspended());
    // Value 1 went in while the triggers were off and is not logged afterwards; value 2 is the one
    // entry in each log.
    EXPECT_EQ (f.logged(), "1/1");
    EXPECT_EQ (f.scalar ("SELECT sql FROM sqlite_temp_master WHERE name = 't_temp'"), temporaryTrigger);

    // What was let through once is not let through the next suspension; executed text and the
    // raw handle end a suspension too.
    auto again = f.db->prepare ("INSERT INTO t VALUES (3)");
    ASSERT_TRUE (f.db->suspendTriggers ("t"));
    // The permission is given during one suspension and the statement is run in the next, where it
    // must no longer count, so value 3 is logged.
    again->letThroughSuspendedTriggers();
    f.db->restoreTriggers();
    ASSERT_TRUE (f.db->suspendTriggers ("t"));
    EXPECT_TRUE (again->run());
    EXPECT_EQ (f.logged(), "2/2");

    ASSERT_TRUE (f.db->suspendTriggers ("t"));
    EXPECT_EQ (f.db->execute ("INSERT INTO t VALUES (4)"), SQLITE_OK);
    EXPECT_EQ (f.logged(), "3/3");

    ASSERT_TRUE (f.db->suspendTriggers ("t"));
    // Asking for the raw handle is enough to end the suspension, even though nothing is done with
    // it.
    EXPECT_NE (f.db->getHandle(), nullptr);
    EXPECT_FALSE (f.db->areTriggersSuspended());
}

TEST (SQLiteTriggerSuspension, IsRefusedWhileAStatementIsPartWayThrough)
{
    TriggeredFixture f;
    f.insert (1, false);
    f.insert (2, false);

    auto reading = f.db->prepare ("SELECT a FROM t");
    ASSERT_TRUE (reading->execute().isEmpty());
    // The SELECT is standing on its first row, which is what makes the suspension refuse.
    ASSERT_TRUE (reading->hasRow);

    EXPECT_FALSE (f.db->suspendTriggers ("t"));
    // A suspension is identified by a number, and 0 means that none is in force, so the refused
    // attempt left nothing behind.
    EXPECT_EQ (f.db->getTriggerSuspension(), 0u);

    // The read finishes as if nothing had been tried.
    int rows = 0;

    for (auto row = reading->fetchRow(); ! row.empty(); row = reading->fetchRow())
        ++rows;

    EXPECT_EQ (rows, 2);
    // The statement is reset before the second attempt, so that it is no longer part way through,
    // and the same call now succeeds.
    reading->reset();
    EXPECT_TRUE (f.db->suspendTriggers ("t"));
    EXPECT_NE (f.db->getTriggerSuspension(), 0u);
}
