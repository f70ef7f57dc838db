#include "database/sqlite_controller/library_order/QLLibraryOrderTable.h"

#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteLock.h"
#include "database/sqlite/SQLiteQuoting.h"
#include "database/sqlite/SQLiteStatement.h"
#include "platform/text/QLUTF8Text.h"
#include "platform/threads/QLProcessorCount.h"

#include <sqlite3.h>

#if defined (__GLIBC__)
 #include <malloc.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>

// Named, not anonymous: the state of a read in steps, a member type, holds these between steps.
namespace QLLibraryOrderParts
{
// The change log is an SQL function of the connection called by TEMP triggers, so no other
// connection or program ever sees or runs them, and no statement of the file depends on it.
const char* const orderLogFunction = "ql_libraryorder_moved";

// What earlier versions kept in the file instead of the index: a side table and its triggers.
const char* const formerOrderTriggers[] = { "_insert", "_update", "_delete", "_weighting", "_libraryadd", "_libraryremove" };

juce::String orderTemplate (const juce::String& prefix, const char* text)
{
    return juce::String (text)
        .replace ("#I", sqliteQuoteIdentifier (prefix + "bylibraryorder"))
        .replace ("#M", sqliteQuoteIdentifier (prefix + "metadata"))
        .replace ("#L", sqliteQuoteIdentifier (prefix + "rdb_Library"));
}

juce::String likePattern (const juce::String& text)
{
    return text.replace ("\\", "\\\\").replace ("%", "\\%").replace ("_", "\\_");
}

/** The statement's first step, without an exception; false when SQLite refuses it. */
bool orderTableStep (SQLiteStatement& statement)
{
    try
    {
        return statement.execute().isEmpty();
    }
    catch (const std::exception&)
    {
        return false;
    }
}

bool orderTableReadIds (SQLiteStatement& statement, std::vector<int>& ids)
{
    if (! orderTableStep (statement))
        return false;

    try
    {
        statement.appendIntColumn (ids);
    }
    catch (const std::exception&)
    {
        return false;
    }

    return true;
}

/** The declared collation of a column, empty when the column does not exist. */
juce::String orderColumnCollation (sqlite3* handle, const juce::String& table, const char* column)
{
    const char* collation = nullptr;

    if (sqlite3_table_column_metadata (handle, "main", table.toRawUTF8(), column, nullptr, &collation, nullptr, nullptr, nullptr) != SQLITE_OK)
        return {};

    return collation != nullptr ? QLUTF8Text::toString (collation) : juce::String ("BINARY");
}

/** One value exactly as SQLite stores it, compared as ORDER BY compares it under the binary
    collation: NULL first, then numbers by value (integers and reals alike), then text and blobs
    byte by byte, the shorter first where one begins the other. */
struct LibraryOrderValue
{
    enum Kind { null, number, text, blob };
    Kind kind = null;
    bool isInteger = true;
    sqlite3_int64 integer = 0;
    double real = 0;
    std::string bytes;

    void read (sqlite3_stmt* statement, int column)
    {
        switch (sqlite3_column_type (statement, column))
        {
            case SQLITE_INTEGER: kind = number; isInteger = true; integer = sqlite3_column_int64 (statement, column); break;
            case SQLITE_FLOAT:   kind = number; isInteger = false; real = sqlite3_column_double (statement, column); break;
            case SQLITE_TEXT:
            case SQLITE_BLOB:
            {
                kind = sqlite3_column_type (statement, column) == SQLITE_TEXT ? text : blob;
                const auto* data = static_cast<const char*> (kind == text ? (const void*) sqlite3_column_text (statement, column)
                                                                          : sqlite3_column_blob (statement, column));
                bytes.assign (data != nullptr ? data : "", (size_t) sqlite3_column_bytes (statement, column));
                break;
            }
            default: kind = null; break;
        }
    }

    int bind (sqlite3_stmt* statement, int index) const
    {
        switch (kind)
        {
            case number: return isInteger ? sqlite3_bind_int64 (statement, index, integer) : sqlite3_bind_double (statement, index, real);
            case text:   return sqlite3_bind_text (statement, index, bytes.data(), (int) bytes.size(), SQLITE_TRANSIENT);
            case blob:   return sqlite3_bind_blob (statement, index, bytes.data(), (int) bytes.size(), SQLITE_TRANSIENT);
            case null:   break;
        }

        return sqlite3_bind_null (statement, index);
    }

    /** SQLite's own comparison of an integer with a real: exact, the integer never rounded. */
    static int compareIntegerWithReal (sqlite3_int64 i, double r)
    {
        if (r < -9223372036854775808.0)
            return 1;
        if (r >= 9223372036854775808.0)
            return -1;

        const auto truncated = (sqlite3_int64) r;

        if (i != truncated)
            return i < truncated ? -1 : 1;

        const auto widened = (double) i;
        return widened < r ? -1 : (widened > r ? 1 : 0);
    }

    static int compare (const LibraryOrderValue& a, const LibraryOrderValue& b)
    {
        if (a.kind != b.kind)
            return a.kind < b.kind ? -1 : 1;

        switch (a.kind)
        {
            case null:
                return 0;
            case number:
                if (a.isInteger && b.isInteger)
                    return a.integer < b.integer ? -1 : (a.integer > b.integer ? 1 : 0);
                if (! a.isInteger && ! b.isInteger)
                    return a.real < b.real ? -1 : (a.real > b.real ? 1 : 0);
                return a.isInteger ? compareIntegerWithReal (a.integer, b.real) : -compareIntegerWithReal (b.integer, a.real);
            case text:
            case blob:
            {
                const auto shorter = std::min (a.bytes.size(), b.bytes.size());
                const int c = shorter > 0 ? std::memcmp (a.bytes.data(), b.bytes.data(), shorter) : 0;

                if (c != 0)
                    return c;

                return a.bytes.size() < b.bytes.size() ? -1 : (a.bytes.size() > b.bytes.size() ? 1 : 0);
            }
        }

        return 0;
    }
};

/** A prepared statement of the raw handle, finalized when it goes. */
struct LibraryOrderStatement
{
    sqlite3_stmt* statement = nullptr;

    LibraryOrderStatement (sqlite3* handle, const juce::String& sql)
    {
        if (sqlite3_prepare_v2 (handle, sql.toRawUTF8(), -1, &statement, nullptr) != SQLITE_OK)
            statement = nullptr;
    }
    ~LibraryOrderStatement()  { sqlite3_finalize (statement); }
    LibraryOrderStatement (const LibraryOrderStatement&) = delete;
    LibraryOrderStatement& operator= (const LibraryOrderStatement&) = delete;
};

/** One distinct `_LibraryLink` value of the records (or their NULL) and the weighting its
    Library row gives it (NULL without a row, as the ordering select's left join gives it). */
struct LibraryOrderLink
{
    bool isNull = false;
    LibraryOrderValue value, weighting;
};
}

using namespace QLLibraryOrderParts;

QLLibraryOrderTable::QLLibraryOrderTable (QLSQLite& database, const juce::String& tablePrefix)
    : db (database), prefix (tablePrefix)
{
}

juce::String QLLibraryOrderTable::indexStatement (const juce::String& tablePrefix)
{
    return orderTemplate (tablePrefix, "CREATE INDEX #I ON #M (`_LibraryLink`, `Volume` DESC, `Track`)");
}

bool QLLibraryOrderTable::isEligible()
{
    const SQLiteLock::ScopedLockType sl (getSQLiteLock());
    auto* handle = db.getHandle();

    if (handle == nullptr)
        return false;

    const auto metadata = prefix + "metadata";
    const auto library = prefix + "rdb_Library";

    for (auto* column : { "_LibraryLink", "Volume", "Track" })
    {
        const auto collation = orderColumnCollation (handle, metadata, column);

        // A column the select would sort with another collation would be ordered differently
        // by the index.
        if (collation.isEmpty() || (juce::String (column) != "_LibraryLink" && ! collation.equalsIgnoreCase ("BINARY")))
            return false;
    }

    return orderColumnCollation (handle, library, "weighting").equalsIgnoreCase ("BINARY")
        && orderColumnCollation (handle, library, "recid").isNotEmpty();
}

bool QLLibraryOrderTable::isInPlace()
{
    // The index as this program makes it, and nothing of the side table of earlier versions.
    auto statement = db.prepare ("SELECT (SELECT count(*) FROM `sqlite_master` WHERE `type` = 'index' AND `name` = ?1 AND `sql` = ?2), "
                                 "(SELECT count(*) FROM `sqlite_master` WHERE `name` = ?3 OR `name` LIKE ?4 ESCAPE '\\')");

    if (statement == nullptr)
        return false;

    statement->bindString (1, prefix + "bylibraryorder");
    statement->bindString (2, indexStatement (prefix));
    statement->bindString (3, prefix + "order");
    statement->bindString (4, likePattern (prefix + "order_") + "%");

    if (! orderTableStep (*statement))
        return false;

    const auto row = statement->fetchRow();
    return row.size() == 2 && sqliteRowGetInt (row, 0) == 1 && sqliteRowGetInt (row, 1) == 0;
}

bool QLLibraryOrderTable::rebuild()
{
    const juce::String savepoint ("qllibraryorder");

    if (db.savepoint (savepoint) != SQLITE_OK)
        return false;

    juce::StringArray statements;

    // The side table's triggers would fail every later write of a record or Library row once
    // their table is gone: they go first, the table with them.
    for (auto* trigger : formerOrderTriggers)
        statements.add ("DROP TRIGGER IF EXISTS " + sqliteQuoteIdentifier (prefix + "order" + trigger));

    statements.add ("DROP TABLE IF EXISTS " + sqliteQuoteIdentifier (prefix + "order"));
    statements.add ("DROP INDEX IF EXISTS " + sqliteQuoteIdentifier (prefix + "bylibraryorder"));
    statements.add (indexStatement (prefix));

    for (const auto& sql : statements)
    {
        if (db.execute (sql) != SQLITE_OK)
        {
            // Nothing half-made stays behind: the savepoint takes it all back.
            db.execute ("ROLLBACK TO " + savepoint);
            db.releaseSavepoint (savepoint);
            return false;
        }
    }

    return db.releaseSavepoint (savepoint) == SQLITE_OK;
}

bool QLLibraryOrderTable::ChangeLog::take (std::vector<int>& changed)
{
    const juce::ScopedLock sl (lock);
    const bool whole = ! overflowed;
    changed.swap (ids);
    ids.clear();
    overflowed = false;
    return whole;
}

namespace
{
// More moved records than this are not caught up one by one anyway: the log stops growing and
// the next listing is read whole.
constexpr size_t orderLogLimit = 1 << 16;

void orderLogCall (sqlite3_context* context, int argc, sqlite3_value** argv)
{
    auto& log = **static_cast<std::shared_ptr<QLLibraryOrderTable::ChangeLog>*> (sqlite3_user_data (context));
    const juce::ScopedLock sl (log.lock);

    if (log.ids.size() >= orderLogLimit)
        log.overflowed = true;
    else
        for (int i = 0; i < argc; ++i)
            log.ids.push_back (sqlite3_value_int (argv[i]));

    sqlite3_result_null (context);
}

void orderLogRelease (void* log)
{
    delete static_cast<std::shared_ptr<QLLibraryOrderTable::ChangeLog>*> (log);
}
}

bool QLLibraryOrderTable::ensureChangeLog (const std::shared_ptr<ChangeLog>& log)
{
    const SQLiteLock::ScopedLockType sl (getSQLiteLock());
    auto* holder = new std::shared_ptr<ChangeLog> (log);

    // SQLite owns the holder from here on, also when registering fails.
    if (sqlite3_create_function_v2 (db.getHandle(), orderLogFunction, 1, SQLITE_UTF8, holder, orderLogCall,
                                    nullptr, nullptr, orderLogRelease) != SQLITE_OK)
        return false;

    for (const auto& sql : changeLogTriggerStatements (prefix))
        if (db.execute (sql) != SQLITE_OK)
            return false;

    return true;
}

juce::String QLLibraryOrderTable::changeLogRecordStatement()
{
    return juce::String ("SELECT ") + orderLogFunction + "(?1)";
}

juce::StringArray QLLibraryOrderTable::changeLogTriggerStatements (const juce::String& tablePrefix)
{
    const auto trigger = [] (const char* kind) { return sqliteQuoteIdentifier (juce::String (orderLogFunction) + kind); };
    const auto logId = [] (const char* id) { return juce::String ("SELECT ") + orderLogFunction + "(" + id + ");"; };
    // The records of a Library row, found through the index's first column.
    const auto logLibrary = [&tablePrefix] (const char* row)
    {
        return juce::String ("SELECT ") + orderLogFunction + "(`recid`) FROM "
             + sqliteQuoteIdentifier (tablePrefix + "metadata") + " WHERE `_LibraryLink` = " + row + ".`recid`;";
    };

    // Only writes that can move a record are logged: an update that leaves the sort keys alone
    // (a rescan, a metadata edit) costs one comparison.
    const auto metadata = "main." + sqliteQuoteIdentifier (tablePrefix + "metadata");
    const auto library = "main." + sqliteQuoteIdentifier (tablePrefix + "rdb_Library");
    return {
        "CREATE TEMP TRIGGER IF NOT EXISTS " + trigger ("_recordinsert") + " AFTER INSERT ON " + metadata
            + " BEGIN " + logId ("new.`recid`") + " END",
        "CREATE TEMP TRIGGER IF NOT EXISTS " + trigger ("_recordupdate") + " AFTER UPDATE OF `recid`, `_LibraryLink`, `Volume`, `Track` ON "
            + metadata + " WHEN old.`recid` IS NOT new.`recid` OR old.`_LibraryLink` IS NOT new.`_LibraryLink` "
            "OR old.`Volume` IS NOT new.`Volume` OR old.`Track` IS NOT new.`Track` BEGIN "
            + logId ("old.`recid`") + " " + logId ("new.`recid`") + " END",
        "CREATE TEMP TRIGGER IF NOT EXISTS " + trigger ("_recorddelete") + " AFTER DELETE ON " + metadata
            + " BEGIN " + logId ("old.`recid`") + " END",
        "CREATE TEMP TRIGGER IF NOT EXISTS " + trigger ("_libraryinsert") + " AFTER INSERT ON " + library
            + " BEGIN " + logLibrary ("new") + " END",
        "CREATE TEMP TRIGGER IF NOT EXISTS " + trigger ("_libraryupdate") + " AFTER UPDATE OF `recid`, `weighting` ON " + library
            + " WHEN old.`recid` IS NOT new.`recid` OR old.`weighting` IS NOT new.`weighting` BEGIN "
            + logLibrary ("old") + " " + logLibrary ("new") + " END",
        "CREATE TEMP TRIGGER IF NOT EXISTS " + trigger ("_librarydelete") + " AFTER DELETE ON " + library
            + " BEGIN " + logLibrary ("old") + " END",
    };
}

void QLLibraryOrderTable::removeLeftovers()
{
    auto statement = db.prepare ("SELECT count(*) FROM `sqlite_master` WHERE `name` IN (?1, ?2) OR `name` LIKE ?3 ESCAPE '\\'");

    if (statement == nullptr)
        return;

    statement->bindString (1, prefix + "order");
    statement->bindString (2, prefix + "bylibraryorder");
    statement->bindString (3, likePattern (prefix + "order_") + "%");

    if (! orderTableStep (*statement) || sqliteRowGetInt (statement->fetchRow(), 0) == 0)
        return;

    statement.reset();

    // Triggers of a side table that can no longer be kept would fail every later write of a
    // record or Library row once their table is gone: none may stay behind. The index would
    // only cost every write.
    for (auto* trigger : formerOrderTriggers)
        db.execute ("DROP TRIGGER IF EXISTS " + sqliteQuoteIdentifier (prefix + "order" + trigger));

    db.execute ("DROP TABLE IF EXISTS " + sqliteQuoteIdentifier (prefix + "order"));
    db.execute ("DROP INDEX IF EXISTS " + sqliteQuoteIdentifier (prefix + "bylibraryorder"));
}

bool QLLibraryOrderTable::ensure (const std::shared_ptr<ChangeLog>& log)
{
    if (! isEligible())
    {
        removeLeftovers();
        return false;
    }

    if (! isInPlace() && ! rebuild())
        return false;

    return log != nullptr && ensureChangeLog (log);
}

bool QLLibraryOrderTable::readOrder (std::vector<int>& ids)
{
    Reading reading;
    reading.ids = std::move (ids);
    const auto outcome = reading.step (db, prefix, std::numeric_limits<size_t>::max());
    ids = std::move (reading.ids);
    return outcome == Reading::Outcome::finished;
}

namespace QLLibraryOrderParts
{
/** A record's sort keys within its library. */
struct LibraryOrderKey
{
    int id = 0;
    LibraryOrderValue volume, track;

    void read (sqlite3_stmt* statement)
    {
        id = sqlite3_column_int (statement, 0);
        volume.read (statement, 1);
        track.read (statement, 2);
    }

    /** Volume descending, Track ascending, record id ascending. */
    bool precedes (const LibraryOrderKey& other) const
    {
        if (const int c = LibraryOrderValue::compare (volume, other.volume))
            return c > 0;

        if (const int c = LibraryOrderValue::compare (track, other.track))
            return c < 0;

        return id < other.id;
    }
};

/** Where the read of one library stands, as the records still to come after the last one read:
    the index lists them in up to four stretches, each found by a seek of its own. */
enum class LibraryOrderStretch
{
    whole,          // nothing read yet: every record of the library
    sameKeys,       // the last record's Volume and Track, higher ids
    laterTracks,    // the last record's Volume, later Tracks (NULL Tracks come first)
    lowerVolumes,   // lower Volumes that are not NULL
    nullVolumes,    // NULL Volumes, which come last
    done
};

/** The stretch after the one that has run out. */
LibraryOrderStretch nextStretch (LibraryOrderStretch stretch, const LibraryOrderKey& last)
{
    switch (stretch)
    {
        case LibraryOrderStretch::sameKeys:     return LibraryOrderStretch::laterTracks;
        case LibraryOrderStretch::laterTracks:  return last.volume.kind == LibraryOrderValue::null ? LibraryOrderStretch::done
                                                                                                    : LibraryOrderStretch::lowerVolumes;
        case LibraryOrderStretch::lowerVolumes: return LibraryOrderStretch::nullVolumes;
        case LibraryOrderStretch::whole:
        case LibraryOrderStretch::nullVolumes:
        case LibraryOrderStretch::done:         break;
    }

    return LibraryOrderStretch::done;
}

// A step of a library read alone hands its ids to the program from inside the statement: stepped
// out row by row, each id would cost a statement step and a column read, each taking the
// connection's mutex, several times what the index walk itself costs.
const char* const orderTakeFunction = "ql_libraryorder_take";

// Where the take function puts its ids: set by the thread that steps the statement for that step
// alone, as SQLite calls the function on the stepping thread. A bound pointer would be looked up
// by its type's name on every call, a tenth of what a record costs.
thread_local std::vector<int>* orderTakeTarget = nullptr;

// An aggregate, not a scalar inside count(): one call per record instead of two, which is about
// a fifth of what reading the listing costs.
void orderTakeStep (sqlite3_context*, int, sqlite3_value** argv)
{
    if (auto* ids = orderTakeTarget)
        ids->push_back (sqlite3_value_int (argv[0]));
}

void orderTakeFinal (sqlite3_context* context)
{
    sqlite3_result_null (context);
}

/** Steps a statement that calls the take function once, its ids going onto ids. */
int stepTakingInto (sqlite3_stmt* statement, std::vector<int>& ids)
{
    struct Target
    {
        explicit Target (std::vector<int>& ids) : before (orderTakeTarget) { orderTakeTarget = &ids; }
        ~Target() { orderTakeTarget = before; }
        std::vector<int>* before;
    } target (ids);

    return sqlite3_step (statement);
}

/** Prepares a statement that calls the take function, registering it on the connection first
    where it is not yet (a first registration leaves the connection's prepared statements as they
    are); null when it does not prepare. */
sqlite3_stmt* prepareWithOrderTake (sqlite3* handle, const juce::String& sql)
{
    sqlite3_stmt* statement = nullptr;

    if (sqlite3_prepare_v2 (handle, sql.toRawUTF8(), -1, &statement, nullptr) == SQLITE_OK)
        return statement;

    sqlite3_finalize (statement);
    statement = nullptr;

    if (sqlite3_create_function_v2 (handle, orderTakeFunction, 1, SQLITE_UTF8, nullptr, nullptr, orderTakeStep, orderTakeFinal, nullptr) != SQLITE_OK
        || sqlite3_prepare_v2 (handle, sql.toRawUTF8(), -1, &statement, nullptr) != SQLITE_OK)
    {
        sqlite3_finalize (statement);
        return nullptr;
    }

    return statement;
}

/** The read of one library's records: its place between steps (the stretch to read next and the
    last record given out), and within a step the statement of the stretch it reads and, where
    libraries are merged, the record read but not yet given out. */
struct LibraryOrderCursor
{
    const LibraryOrderLink* link = nullptr;
    LibraryOrderStretch stretch = LibraryOrderStretch::whole;
    LibraryOrderKey last;
    std::unique_ptr<LibraryOrderStatement> query;
    LibraryOrderKey head;
    bool gaveOutOfStretch = false;   // records of the open stretch have been given out

    /** The condition that selects the records of the current stretch, with ?1 to ?4 as bind
        binds them. */
    juce::String stretchCondition() const
    {
        juce::String where (link->isNull ? "`_LibraryLink` IS NULL" : "`_LibraryLink` = ?1");

        switch (stretch)
        {
            case LibraryOrderStretch::sameKeys:     where << " AND `Volume` IS ?2 AND `Track` IS ?3 AND `recid` > ?4"; break;
            case LibraryOrderStretch::laterTracks:  where << (last.track.kind == LibraryOrderValue::null ? " AND `Volume` IS ?2 AND `Track` IS NOT NULL"
                                                                                                          : " AND `Volume` IS ?2 AND `Track` > ?3"); break;
            case LibraryOrderStretch::lowerVolumes: where << " AND `Volume` < ?2"; break;
            case LibraryOrderStretch::nullVolumes:  where << " AND `Volume` IS NULL"; break;
            case LibraryOrderStretch::whole:
            case LibraryOrderStretch::done:         break;
        }

        return where;
    }

    /** Binds what stretchCondition names. The values are compared as the column holds them: the
        column's affinity leaves a value read from it as it is, so each seek lands where the index
        order puts that value. */
    void bind (sqlite3_stmt* statement) const
    {
        if (! link->isNull)
            link->value.bind (statement, 1);

        if (stretch != LibraryOrderStretch::whole)
        {
            last.volume.bind (statement, 2);
            last.track.bind (statement, 3);
            sqlite3_bind_int (statement, 4, last.id);
        }
    }

    /** Opens the statement of the current stretch; false when it does not prepare. */
    bool open (sqlite3* handle, const juce::String& prefix, bool withKeys)
    {
        query = std::make_unique<LibraryOrderStatement> (handle, juce::String ("SELECT ") + (withKeys ? "`recid`, `Volume`, `Track`" : "`recid`")
                                                                     + orderTemplate (prefix, " FROM #M INDEXED BY #I WHERE ") + stretchCondition()
                                                                     + " ORDER BY `Volume` DESC, `Track`, `recid`");
        gaveOutOfStretch = false;

        if (query->statement == nullptr)
            return false;

        bind (query->statement);
        return true;
    }

    /** Appends up to limit ids of this library, across stretches, as next and gaveOut would give
        them one by one, each stretch in one statement step; the number appended, with error set
        when a statement failed. */
    size_t take (sqlite3* handle, const juce::String& prefix, size_t limit, std::vector<int>& ids, bool& error)
    {
        size_t taken = 0;

        while (stretch != LibraryOrderStretch::done && taken < limit)
        {
            // The limit of the inner select keeps the ids in the index's order as they reach the
            // aggregate, which makes no rows of its own. Without a limit the aggregate reads the
            // index itself, a third cheaper than through the inner select's rows: a select of no
            // order scans the one index it is given forward, in the order this read wants (no
            // connection of the program reverses unordered selects).
            const auto wanted = limit - taken;
            const bool unlimited = wanted >= (size_t) std::numeric_limits<sqlite3_int64>::max();
            const auto from = orderTemplate (prefix, " FROM #M INDEXED BY #I WHERE ") + stretchCondition();
            const auto sql = unlimited ? juce::String ("SELECT ") + orderTakeFunction + "(`recid`)" + from
                                       : juce::String ("SELECT ") + orderTakeFunction + "(`recid`) FROM (SELECT `recid`" + from
                                             + " ORDER BY `Volume` DESC, `Track`, `recid` LIMIT ?6)";
            auto* statement = prepareWithOrderTake (handle, sql);

            if (statement == nullptr)
            {
                error = true;
                return taken;
            }

            const auto before = ids.size();
            bind (statement);

            if (! unlimited)
                sqlite3_bind_int64 (statement, 6, (sqlite3_int64) wanted);

            const int rc = stepTakingInto (statement, ids);
            sqlite3_finalize (statement);

            if (rc != SQLITE_ROW)
            {
                ids.resize (before);
                error = true;
                return taken;
            }

            const auto got = ids.size() - before;
            taken += got;

            if (got > 0)
                gaveOut (ids.back());

            if (got < wanted)
            {
                // The stretch has run out, as a statement stepped to its end leaves it.
                gaveOutOfStretch = false;
                stretch = nextStretch (stretch, last);
            }
        }

        return taken;
    }

    /** Steps to the next record of this library, across stretches; false at the library's end,
        error set when a step failed. The record is the statement's row; with keys it is also
        read into head. */
    bool next (sqlite3* handle, const juce::String& prefix, bool withKeys, bool& error)
    {
        while (stretch != LibraryOrderStretch::done)
        {
            if (query == nullptr && ! open (handle, prefix, withKeys))
            {
                error = true;
                return false;
            }

            const int rc = sqlite3_step (query->statement);

            if (rc == SQLITE_ROW)
            {
                if (withKeys)
                    head.read (query->statement);

                return true;
            }

            query.reset();
            gaveOutOfStretch = false;

            if (rc != SQLITE_DONE)
            {
                error = true;
                return false;
            }

            stretch = nextStretch (stretch, last);
        }

        return false;
    }

    /** The record just stepped to has been given out. Only its id is kept: a later stretch of
        the same step seeks with the Volume and Track that every record of the stretch under way
        shares with the last one, and close reads the keys where the step ends. */
    void gaveOut (int id)
    {
        last.id = id;
        gaveOutOfStretch = true;
    }

    /** The step ends: the statement goes, and when records of its stretch were given out, the
        next step resumes after the last of them, whose keys are looked up by its id (one row of
        the step's own read transaction); false when that fails. */
    bool close (sqlite3* handle, const juce::String& prefix)
    {
        query.reset();

        if (! gaveOutOfStretch)
            return true;

        gaveOutOfStretch = false;
        stretch = LibraryOrderStretch::sameKeys;
        LibraryOrderStatement keys (handle, orderTemplate (prefix, "SELECT `recid`, `Volume`, `Track` FROM #M WHERE `recid` = ?1"));

        if (keys.statement == nullptr || sqlite3_bind_int (keys.statement, 1, last.id) != SQLITE_OK || sqlite3_step (keys.statement) != SQLITE_ROW)
            return false;

        last.read (keys.statement);
        return true;
    }
};
}

/** The libraries in reading order and the place reached in them. */
struct QLLibraryOrderTable::Reading::State
{
    bool started = false;
    sqlite3* connection = nullptr;
    int dataVersion = 0, schemaVersion = 0, restarts = 0;
    std::vector<LibraryOrderLink> links;
    size_t group = 0;                       // the first library of the weighting being read
    size_t idsBeforeGroup = 0;              // how many of the ids are those of the weightings before it
    size_t endGroup = std::numeric_limits<size_t>::max();   // where a part of a shared read stops
    std::vector<LibraryOrderCursor> cursors;  // that weighting's libraries

    size_t groupEnd() const { return weightingEnd (links, group); }

    /** One past the last of the links from first on that share its weighting. */
    static size_t weightingEnd (const std::vector<LibraryOrderLink>& links, size_t first)
    {
        auto end = first + 1;

        while (end < links.size() && LibraryOrderValue::compare (links[first].weighting, links[end].weighting) == 0)
            ++end;

        return end;
    }
};

QLLibraryOrderTable::Reading::Reading() : state (std::make_unique<State>()) {}
QLLibraryOrderTable::Reading::~Reading() = default;

size_t QLLibraryOrderTable::Reading::idsOfWeightingsRead() const noexcept
{
    return state->started ? state->idsBeforeGroup : 0;
}

size_t QLLibraryOrderTable::Reading::nextWeightingLink() const noexcept
{
    return state->started ? state->group : 0;
}

namespace
{
/** The distinct link values of the records, one index seek each, with the weighting of each one's
    Library row, in reading order (weightings ascending, the link order within one weighting). */
bool readLibraryOrderLinks (sqlite3* handle, const juce::String& prefix, std::vector<LibraryOrderLink>& links)
{
    links.clear();
    const auto from = orderTemplate (prefix, "FROM #M INDEXED BY #I WHERE ");
    LibraryOrderStatement nulls (handle, "SELECT 1 " + from + "`_LibraryLink` IS NULL LIMIT 1");
    LibraryOrderStatement first (handle, "SELECT `_LibraryLink` " + from + "`_LibraryLink` IS NOT NULL ORDER BY `_LibraryLink` LIMIT 1");
    LibraryOrderStatement after (handle, "SELECT `_LibraryLink` " + from + "`_LibraryLink` > ?1 ORDER BY `_LibraryLink` LIMIT 1");
    LibraryOrderStatement weighting (handle, orderTemplate (prefix, "SELECT `weighting` FROM #L WHERE `recid` = ?1"));

    if (nulls.statement == nullptr || first.statement == nullptr || after.statement == nullptr || weighting.statement == nullptr)
        return false;

    int rc = sqlite3_step (nulls.statement);

    if (rc == SQLITE_ROW)
    {
        links.emplace_back();
        links.back().isNull = true;
    }
    else if (rc != SQLITE_DONE)
    {
        return false;
    }

    for (auto* step = first.statement;;)
    {
        rc = sqlite3_step (step);

        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            return false;

        LibraryOrderLink link;
        link.value.read (step, 0);
        sqlite3_reset (step);

        sqlite3_reset (weighting.statement);
        link.value.bind (weighting.statement, 1);
        rc = sqlite3_step (weighting.statement);

        if (rc == SQLITE_ROW)
            link.weighting.read (weighting.statement, 0);
        else if (rc != SQLITE_DONE)
            return false;

        sqlite3_reset (after.statement);
        link.value.bind (after.statement, 1);
        links.push_back (std::move (link));
        step = after.statement;
    }

    std::stable_sort (links.begin(), links.end(), [] (const LibraryOrderLink& a, const LibraryOrderLink& b)
                      { return LibraryOrderValue::compare (a.weighting, b.weighting) < 0; });
    return true;
}

/** A PRAGMA's integer, or -1. */
int libraryOrderPragma (sqlite3* handle, const char* sql)
{
    LibraryOrderStatement pragma (handle, sql);
    return pragma.statement != nullptr && sqlite3_step (pragma.statement) == SQLITE_ROW ? sqlite3_column_int (pragma.statement, 0) : -1;
}
}

QLLibraryOrderTable::Reading::Outcome QLLibraryOrderTable::Reading::step (QLSQLite& database, const juce::String& tablePrefix, size_t records)
{
    const SQLiteLock::ScopedLockType sl (getSQLiteLock());
    auto* handle = database.getHandle();
    return handle != nullptr ? stepOn (handle, tablePrefix, records) : Outcome::failed;
}

QLLibraryOrderTable::Reading::Outcome QLLibraryOrderTable::Reading::stepOn (sqlite3* handle, const juce::String& tablePrefix, size_t records)
{
    auto& s = *state;

    // One read transaction for the whole step, so that it sees one state of the file; a caller's
    // transaction is used as it is.
    const bool ownTransaction = sqlite3_get_autocommit (handle) != 0;

    if (ownTransaction && sqlite3_exec (handle, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        return Outcome::failed;

    const auto outcome = [&]
    {
        const int dataVersion = libraryOrderPragma (handle, "PRAGMA data_version");
        const int schemaVersion = libraryOrderPragma (handle, "PRAGMA schema_version");

        if (dataVersion < 0 || schemaVersion < 0)
            return Outcome::failed;

        // What was read before another connection's commit or a schema change may no longer be
        // the order: the read starts again, a few times at most while the file keeps changing.
        if (s.started && s.connection == handle && (dataVersion != s.dataVersion || schemaVersion != s.schemaVersion))
        {
            // A part of a read shared out cannot start again on its own.
            if (s.endGroup != std::numeric_limits<size_t>::max() || ++s.restarts > 3)
                return Outcome::failed;

            s.started = false;
            s.idsBeforeGroup = 0;
            ids.clear();
            s.cursors.clear();
        }

        s.connection = handle;
        s.dataVersion = dataVersion;
        s.schemaVersion = schemaVersion;

        if (! s.started)
        {
            if (! readLibraryOrderLinks (handle, tablePrefix, s.links))
                return Outcome::failed;

            s.started = true;
            s.group = 0;
            s.idsBeforeGroup = ids.size();
            s.cursors.clear();
        }

        size_t given = 0;
        bool error = false;

        const auto stop = std::min (s.endGroup, s.links.size());

        while (s.group < stop && given < records)
        {
            const auto end = s.groupEnd();

            if (s.cursors.empty())
            {
                s.cursors.resize (end - s.group);

                for (size_t i = 0; i < s.cursors.size(); ++i)
                    s.cursors[i].link = &s.links[s.group + i];
            }

            if (s.cursors.size() == 1)
            {
                // A library of its own weighting: its records as the index lists them.
                auto& cursor = s.cursors.front();
                given += cursor.take (handle, tablePrefix, records - given, ids, error);

                if (! error && given == records && ! cursor.close (handle, tablePrefix))
                    error = true;
            }
            else
            {
                // Libraries of equal weighting: their records merged by Volume, Track and id.
                std::vector<size_t> heap;
                const auto later = [&s] (size_t a, size_t b) { return s.cursors[b].head.precedes (s.cursors[a].head); };

                for (size_t i = 0; i < s.cursors.size() && ! error; ++i)
                    if (s.cursors[i].next (handle, tablePrefix, true, error))
                        heap.push_back (i);

                std::make_heap (heap.begin(), heap.end(), later);

                while (! heap.empty() && ! error && given < records)
                {
                    std::pop_heap (heap.begin(), heap.end(), later);
                    auto& cursor = s.cursors[heap.back()];
                    ids.push_back (cursor.head.id);
                    cursor.gaveOut (cursor.head.id);
                    ++given;

                    if (cursor.next (handle, tablePrefix, true, error))
                        std::push_heap (heap.begin(), heap.end(), later);
                    else
                        heap.pop_back();
                }

                for (auto& cursor : s.cursors)
                    if (! cursor.close (handle, tablePrefix))
                        error = true;
            }

            if (error)
                return Outcome::failed;

            if (std::all_of (s.cursors.begin(), s.cursors.end(), [] (const LibraryOrderCursor& c) { return c.stretch == LibraryOrderStretch::done; }))
            {
                s.group = end;
                s.idsBeforeGroup = ids.size();
                s.cursors.clear();
            }
        }

        for (auto& cursor : s.cursors)
            cursor.query.reset();

        return s.group < stop ? Outcome::more : Outcome::finished;
    }();

    if (ownTransaction)
        sqlite3_exec (handle, "COMMIT", nullptr, nullptr, nullptr);

    return outcome;
}

//==================================================================================================
namespace
{
// How long a reading connection of a shared read waits for a busy file before it gives up: the
// caller's connection holds the file's shared lock, so only a writer about to commit (who waits
// for that lock to go in turn) keeps it busy, and the caller is better off reading itself.
constexpr int parallelBusyPauseMs = 5, parallelBusyPauses = 50;

int parallelReaders()
{
    return juce::jlimit (1, 8, qlUsableProcessorCount() - 1);
}

juce::String libraryOrderPragmaText (sqlite3* handle, const char* sql)
{
    LibraryOrderStatement pragma (handle, sql);
    return pragma.statement != nullptr && sqlite3_step (pragma.statement) == SQLITE_ROW
             ? QLUTF8Text::toString (reinterpret_cast<const char*> (sqlite3_column_text (pragma.statement, 0)))
             : juce::String();
}
}

struct QLLibraryOrderTable::ParallelRead::Shared
{
    std::string path;
    juce::String prefix;
    int schemaVersion = 0;
    std::vector<LibraryOrderLink> links;
    std::vector<std::pair<size_t, size_t>> groups;   // each weighting's first and end link
    std::vector<std::vector<int>> parts;             // each weighting's records, in order
    std::vector<int> whole;                          // the parts in turn, put together by the last
    std::atomic<size_t> next { 0 }, done { 0 };
    std::atomic<bool> stop { false }, failed { false };

    // The threads' connections while they read: a read to stop is interrupted inside its step,
    // as each weighting is read whole in one statement.
    std::mutex readersLock;
    std::vector<sqlite3*> readers;

    void interruptReaders()
    {
        const std::lock_guard<std::mutex> sl (readersLock);

        for (auto* handle : readers)
            sqlite3_interrupt (handle);
    }

    void setReading (sqlite3* handle, bool reading)
    {
        const std::lock_guard<std::mutex> sl (readersLock);

        if (reading)
            readers.push_back (handle);
        else
            readers.erase (std::remove (readers.begin(), readers.end(), handle), readers.end());
    }

    static int busyWait (void* shared, int attempt)
    {
        if (static_cast<Shared*> (shared)->stop.load() || attempt >= parallelBusyPauses)
            return 0;

        std::this_thread::sleep_for (std::chrono::milliseconds (parallelBusyPauseMs));
        return 1;
    }
};

bool QLLibraryOrderTable::ParallelRead::isPossible (QLSQLite& database)
{
    if (qlUsableProcessorCount() < 2)
        return false;

    const SQLiteLock::ScopedLockType sl (getSQLiteLock());
    auto* handle = database.getHandle();
    const char* file = handle != nullptr ? sqlite3_db_filename (handle, "main") : nullptr;

    return file != nullptr && *file != 0 && sqlite3_get_autocommit (handle) != 0
        && libraryOrderPragmaText (handle, "PRAGMA journal_mode").compareIgnoreCase ("wal") != 0
        && libraryOrderPragmaText (handle, "PRAGMA locking_mode").compareIgnoreCase ("normal") == 0;
}

QLLibraryOrderTable::ParallelRead::ParallelRead (QLSQLite& database, const juce::String& tablePrefix, size_t expectedRecords,
                                                 std::vector<int> readBefore, size_t fromLink)
    : caller (database), shared (std::make_shared<Shared>())
{
    auto& s = *shared;
    s.prefix = tablePrefix;

    // The listing's room is taken here, from this thread's heap: it outlives the threads, and
    // the heaps of their own that they leave keep what is freed into them.
    s.whole.reserve (expectedRecords);
    {
        const SQLiteLock::ScopedLockType sl (getSQLiteLock());
        auto* handle = database.getHandle();
        const char* file = handle != nullptr ? sqlite3_db_filename (handle, "main") : nullptr;
        s.schemaVersion = handle != nullptr ? libraryOrderPragma (handle, "PRAGMA schema_version") : -1;

        if (file == nullptr || *file == 0 || s.schemaVersion < 0 || ! readLibraryOrderLinks (handle, tablePrefix, s.links))
        {
            s.failed = true;
            return;
        }

        s.path = file;
    }

    for (size_t first = 0; first < s.links.size(); first = s.groups.back().second)
        s.groups.emplace_back (first, Reading::State::weightingEnd (s.links, first));

    s.parts.resize (s.groups.size());

    // The weightings another read has listed already are not read again: the listing begins with
    // theirs, and the parts from the next one on follow.
    size_t firstGroup = 0;

    if (fromLink > 0 && fromLink == s.links.size())
        firstGroup = s.groups.size();
    else if (fromLink > 0)
        for (size_t g = 1; g < s.groups.size(); ++g)
            if (s.groups[g].first == fromLink)
                firstGroup = g;

    if (firstGroup > 0)
        s.whole.insert (s.whole.end(), readBefore.begin(), readBefore.end());

    s.next = firstGroup;
    s.done = firstGroup;
    const auto readers = std::min ((size_t) parallelReaders(), s.groups.size() - firstGroup);

    try
    {
        for (size_t i = 0; i < readers; ++i)
            threads.emplace_back ([read = shared] { work (*read); });
    }
    catch (...)
    {
        // Fewer threads read it all the same; none at all, and the read has failed.
        if (threads.empty())
            s.failed = true;
    }
}

QLLibraryOrderTable::ParallelRead::~ParallelRead()
{
    shared->stop = true;
    shared->interruptReaders();
    joinThreads();
}

void QLLibraryOrderTable::ParallelRead::joinThreads()
{
    if (threads.empty())
        return;

    for (auto& thread : threads)
        thread.join();

    threads.clear();

   #if defined (__GLIBC__)
    // What the threads' connections and parts took came from heaps of their own, which keep
    // what is freed: a read of a large library would leave megabytes behind in each.
    malloc_trim (0);
   #endif
}

bool QLLibraryOrderTable::ParallelRead::finish (std::vector<int>& ids)
{
    auto& s = *shared;

    // What no thread has taken yet the caller reads itself, on its own connection in its own
    // read: a thread slow to start then holds nobody up.
    if (! s.failed.load() && s.next.load() < s.groups.size())
    {
        const SQLiteLock::ScopedLockType sl (getSQLiteLock());

        if (auto* handle = caller.getHandle(); handle == nullptr || ! takeGroups (s, handle, libraryOrderPragma (handle, "PRAGMA data_version")))
            s.failed = true;
    }

    joinThreads();

    if (s.failed.load() || s.stop.load() || s.done.load() != s.groups.size())
        return false;

    if (ids.empty())
        ids.swap (s.whole);
    else
        ids.insert (ids.end(), s.whole.begin(), s.whole.end());

    return true;
}

bool QLLibraryOrderTable::ParallelRead::takeGroups (Shared& s, sqlite3* handle, int dataVersion)
{
    while (! s.stop.load() && ! s.failed.load())
    {
        const auto g = s.next++;

        if (g >= s.groups.size())
            break;

        Reading reading;
        auto& state = *reading.state;
        state.started = true;
        state.connection = handle;
        state.dataVersion = dataVersion;
        state.schemaVersion = s.schemaVersion;
        state.links.assign (s.links.begin() + (std::ptrdiff_t) s.groups[g].first, s.links.begin() + (std::ptrdiff_t) s.groups[g].second);
        state.endGroup = state.links.size();

        auto outcome = Reading::Outcome::more;

        // Each weighting in one step: a step's statements read its libraries whole, and a read
        // to stop ends them by interrupting them.
        while (outcome == Reading::Outcome::more && ! s.stop.load())
            outcome = reading.stepOn (handle, s.prefix, std::numeric_limits<size_t>::max());

        if (outcome != Reading::Outcome::finished)
            return outcome != Reading::Outcome::failed;

        s.parts[g] = std::move (reading.ids);

        // The last part read puts the listing together, while the caller's work may still run.
        if (++s.done == s.groups.size())
        {
            size_t total = 0;

            for (const auto& part : s.parts)
                total += part.size();

            s.whole.reserve (s.whole.size() + total);

            for (auto& part : s.parts)
            {
                s.whole.insert (s.whole.end(), part.begin(), part.end());
                std::vector<int>().swap (part);
            }
        }
    }

    return true;
}

void QLLibraryOrderTable::ParallelRead::work (Shared& s)
{
    sqlite3* handle = nullptr;

    // A thread that cannot open the file or begin its read takes no weighting: the others, and
    // the caller at the end, read them.
    if (sqlite3_open_v2 (s.path.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
    {
        sqlite3_close (handle);
        return;
    }

    // The index is read once from end to end: through a small cache of the connection's own,
    // not a second mapping of the file.
    sqlite3_busy_handler (handle, Shared::busyWait, &s);
    sqlite3_exec (handle, "PRAGMA mmap_size=0; PRAGMA cache_size=-2048", nullptr, nullptr, nullptr);
    s.setReading (handle, true);

    // Stopped before it could be interrupted, it reads nothing.
    if (s.stop.load())
    {
        s.setReading (handle, false);
        sqlite3_close (handle);
        return;
    }

    // The file as the caller's connection sees it: nobody has committed since that read began
    // (a schema of another version would say otherwise, and fails the read).
    const int schemaVersion = sqlite3_exec (handle, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK
                            ? libraryOrderPragma (handle, "PRAGMA schema_version") : -1;

    if (schemaVersion >= 0 && (schemaVersion != s.schemaVersion || ! takeGroups (s, handle, libraryOrderPragma (handle, "PRAGMA data_version"))))
        s.failed = true;

    s.setReading (handle, false);
    sqlite3_exec (handle, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close (handle);
}

bool QLLibraryOrderTable::idRange (int& lowest, int& highest)
{
    // Each end on its own: SQLite finds a lone min() or max() of the record id at one end of the
    // table, but both in one select (or with a count) read every row.
    auto statement = db.prepare (orderTemplate (prefix, "SELECT ifnull((SELECT min(`recid`) FROM #M), 0), ifnull((SELECT max(`recid`) FROM #M), 0)"));

    if (statement == nullptr || ! orderTableStep (*statement))
        return false;

    const auto row = statement->fetchRow();

    if (row.size() < 2)
        return false;

    lowest = sqliteRowGetInt (row, 0);
    highest = sqliteRowGetInt (row, 1);
    return true;
}

namespace
{
// The ordering select's own sort, with record-id order for equal keys.
const char* const orderedRecordsSelect = "SELECT #M.`recid` FROM #M LEFT JOIN #L ON #M.`_LibraryLink` = #L.`recid` WHERE #M.`recid` IN (%) "
                                         "ORDER BY #L.`weighting`, #M.`Volume` DESC, #M.`Track`, #M.`recid`";
}

bool QLLibraryOrderTable::orderOf (const std::vector<int>& ids, std::vector<int>& ordered)
{
    if (ids.empty())
        return true;

    juce::String list;

    for (const auto id : ids)
        list << (list.isEmpty() ? "" : ",") << id;

    auto statement = db.prepare (orderTemplate (prefix, orderedRecordsSelect).replace ("%", list));
    return statement != nullptr && orderTableReadIds (*statement, ordered);
}

int QLLibraryOrderTable::precedes (int a, int b)
{
    // Prepared once per object: a catch-up compares each moved record about twenty times.
    if (comparison == nullptr)
        comparison = db.prepare (orderTemplate (prefix, orderedRecordsSelect).replace ("%", "?1, ?2"));

    if (comparison == nullptr)
        return -1;

    std::vector<int> both;
    comparison->bindInt (1, a);
    comparison->bindInt (2, b);

    if (! orderTableReadIds (*comparison, both) || both.size() != 2)
        return -1;

    return both[0] == a ? 1 : 0;
}
