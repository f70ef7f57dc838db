#include "database/sqlite_controller/QLLibraryOrderTable.h"

#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteLock.h"
#include "database/sqlite/SQLiteQuoting.h"
#include "database/sqlite/SQLiteStatement.h"

#include <sqlite3.h>

namespace
{
// The change log is an SQL function of the connection called by TEMP triggers, so no other
// connection or program ever sees or runs them, and no statement of the file depends on it.
const char* const orderLogFunction = "ql_libraryorder_moved";

juce::String orderTemplate (const juce::String& prefix, const char* text)
{
    return juce::String (text)
        .replace ("#T", sqliteQuoteIdentifier (prefix + "order"))
        .replace ("#M", sqliteQuoteIdentifier (prefix + "metadata"))
        .replace ("#L", sqliteQuoteIdentifier (prefix + "rdb_Library"))
        .replace ("#N", prefix + "order");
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

    return collation != nullptr ? juce::String (collation) : juce::String ("BINARY");
}
}

QLLibraryOrderTable::QLLibraryOrderTable (QLSQLite& database, const juce::String& tablePrefix)
    : db (database), prefix (tablePrefix), table (sqliteQuoteIdentifier (tablePrefix + "order"))
{
}

juce::StringArray QLLibraryOrderTable::schemaStatements (const juce::String& tablePrefix)
{
    // The triggers copy the values as stored, and look the weighting up with the same equality
    // as the ordering select's left join, so the index orders exactly as that select sorts.
    // Records whose place cannot move are not rewritten: an update that leaves the three keys
    // alone (a rescan, a metadata edit) costs one comparison.
    static const char* const statements[] = {
        "CREATE TABLE #T (`recid` INTEGER PRIMARY KEY, `weighting`, `Volume`, `Track`)",
        "CREATE INDEX `#Nindex` ON #T (`weighting`, `Volume` DESC, `Track`)",
        "CREATE TRIGGER `#N_insert` AFTER INSERT ON #M BEGIN "
        "INSERT OR REPLACE INTO #T (`recid`, `weighting`, `Volume`, `Track`) VALUES (new.`recid`, "
        "(SELECT `weighting` FROM #L WHERE #L.`recid` = new.`_LibraryLink`), new.`Volume`, new.`Track`); END",
        "CREATE TRIGGER `#N_update` AFTER UPDATE OF `recid`, `_LibraryLink`, `Volume`, `Track` ON #M "
        "WHEN old.`recid` IS NOT new.`recid` OR old.`_LibraryLink` IS NOT new.`_LibraryLink` "
        "OR old.`Volume` IS NOT new.`Volume` OR old.`Track` IS NOT new.`Track` BEGIN "
        "DELETE FROM #T WHERE `recid` = old.`recid`; "
        "INSERT OR REPLACE INTO #T (`recid`, `weighting`, `Volume`, `Track`) VALUES (new.`recid`, "
        "(SELECT `weighting` FROM #L WHERE #L.`recid` = new.`_LibraryLink`), new.`Volume`, new.`Track`); END",
        "CREATE TRIGGER `#N_delete` AFTER DELETE ON #M BEGIN DELETE FROM #T WHERE `recid` = old.`recid`; END",
        "CREATE TRIGGER `#N_weighting` AFTER UPDATE OF `recid`, `weighting` ON #L "
        "WHEN old.`recid` IS NOT new.`recid` OR old.`weighting` IS NOT new.`weighting` BEGIN "
        "UPDATE #T SET `weighting` = NULL WHERE old.`recid` IS NOT new.`recid` "
        "AND `recid` IN (SELECT `recid` FROM #M WHERE `_LibraryLink` = old.`recid`); "
        "UPDATE #T SET `weighting` = new.`weighting` WHERE `recid` IN (SELECT `recid` FROM #M WHERE `_LibraryLink` = new.`recid`); END",
        "CREATE TRIGGER `#N_libraryadd` AFTER INSERT ON #L BEGIN "
        "UPDATE #T SET `weighting` = new.`weighting` WHERE `recid` IN (SELECT `recid` FROM #M WHERE `_LibraryLink` = new.`recid`); END",
        "CREATE TRIGGER `#N_libraryremove` AFTER DELETE ON #L BEGIN "
        "UPDATE #T SET `weighting` = NULL WHERE `recid` IN (SELECT `recid` FROM #M WHERE `_LibraryLink` = old.`recid`); END",
    };

    juce::StringArray texts;

    for (auto* text : statements)
        texts.add (orderTemplate (tablePrefix, text));

    return texts;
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
    const auto expected = schemaStatements (prefix);
    int found = 0;

    if (auto statement = db.prepare ("SELECT `sql` FROM `sqlite_master` WHERE `tbl_name` IN (?, ?, ?) AND `name` LIKE ? ESCAPE '\\'"))
    {
        statement->bindString (1, prefix + "order");
        statement->bindString (2, prefix + "metadata");
        statement->bindString (3, prefix + "rdb_Library");
        statement->bindString (4, (prefix + "order").replace ("\\", "\\\\").replace ("%", "\\%").replace ("_", "\\_") + "%");

        if (! orderTableStep (*statement))
            return false;

        for (auto row = statement->fetchRow(); ! row.empty(); row = statement->fetchRow())
        {
            if (! expected.contains (sqliteRowGetString (row, 0)))
                return false;

            ++found;
        }
    }

    return found == expected.size();
}

bool QLLibraryOrderTable::rebuild()
{
    const juce::String savepoint ("qllibraryorder");

    if (db.savepoint (savepoint) != SQLITE_OK)
        return false;

    juce::StringArray statements;

    for (auto* trigger : { "_insert", "_update", "_delete", "_weighting", "_libraryadd", "_libraryremove" })
        statements.add ("DROP TRIGGER IF EXISTS " + sqliteQuoteIdentifier (prefix + "order" + trigger));

    statements.add ("DROP TABLE IF EXISTS " + table);

    const auto schema = schemaStatements (prefix);
    statements.add (schema[0]);
    statements.add (orderTemplate (prefix, "INSERT INTO #T (`recid`, `weighting`, `Volume`, `Track`) "
                                           "SELECT #M.`recid`, #L.`weighting`, #M.`Volume`, #M.`Track` FROM #M "
                                           "LEFT JOIN #L ON #M.`_LibraryLink` = #L.`recid`"));

    for (int i = 1; i < schema.size(); ++i)
        statements.add (schema[i]);

    for (const auto& sql : statements)
    {
        if (db.execute (sql) != SQLITE_OK)
        {
            // Nothing of a half-made table stays behind: the savepoint takes it all back.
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

    const auto target = "main." + table;
    const auto trigger = [] (const char* kind) { return sqliteQuoteIdentifier (juce::String (orderLogFunction) + kind); };

    const juce::StringArray statements {
        "CREATE TEMP TRIGGER IF NOT EXISTS " + trigger ("_insert") + " AFTER INSERT ON " + target
            + " BEGIN SELECT " + orderLogFunction + "(new.`recid`); END",
        "CREATE TEMP TRIGGER IF NOT EXISTS " + trigger ("_update") + " AFTER UPDATE ON " + target
            + " BEGIN SELECT " + orderLogFunction + "(old.`recid`); SELECT " + orderLogFunction + "(new.`recid`); END",
        "CREATE TEMP TRIGGER IF NOT EXISTS " + trigger ("_delete") + " AFTER DELETE ON " + target
            + " BEGIN SELECT " + orderLogFunction + "(old.`recid`); END",
    };

    for (const auto& sql : statements)
        if (db.execute (sql) != SQLITE_OK)
            return false;

    return true;
}

void QLLibraryOrderTable::removeLeftovers()
{
    auto statement = db.prepare ("SELECT count(*) FROM `sqlite_master` WHERE `name` = ? OR `name` LIKE ? ESCAPE '\\'");

    if (statement == nullptr)
        return;

    statement->bindString (1, prefix + "order");
    statement->bindString (2, (prefix + "order").replace ("\\", "\\\\").replace ("%", "\\%").replace ("_", "\\_") + "\\_%");

    if (! orderTableStep (*statement) || sqliteRowGetInt (statement->fetchRow(), 0) == 0)
        return;

    statement.reset();

    // Triggers of a table that can no longer be kept would fail every later write of a record
    // or Library row once their table is gone: none may stay behind.
    for (auto* trigger : { "_insert", "_update", "_delete", "_weighting", "_libraryadd", "_libraryremove" })
        db.execute ("DROP TRIGGER IF EXISTS " + sqliteQuoteIdentifier (prefix + "order" + trigger));

    db.execute ("DROP TABLE IF EXISTS " + table);
}

bool QLLibraryOrderTable::ensure (bool checkRows, const std::shared_ptr<ChangeLog>& log)
{
    if (! isEligible())
    {
        removeLeftovers();
        return false;
    }

    bool inPlace = isInPlace();

    if (inPlace && checkRows)
    {
        // Triggers keep the table true, but a copy of the table taken from an older file, or a
        // file edited without triggers, is cheaper to catch here than to trust.
        auto statement = db.prepare (orderTemplate (prefix, "SELECT (SELECT count(*) FROM #M) = (SELECT count(*) FROM #T)"));
        inPlace = statement != nullptr && orderTableStep (*statement) && sqliteRowGetInt (statement->fetchRow(), 0) == 1;
    }

    if (! inPlace && ! rebuild())
        return false;

    return log != nullptr && ensureChangeLog (log);
}

bool QLLibraryOrderTable::readOrder (std::vector<int>& ids)
{
    // The order of the index itself: no sort, and ties keep record-id order.
    auto statement = db.prepare ("SELECT `recid` FROM " + table + " ORDER BY `weighting`, `Volume` DESC, `Track`, `recid`");
    return statement != nullptr && orderTableReadIds (*statement, ids);
}

bool QLLibraryOrderTable::idRange (int& lowest, int& highest, int& count)
{
    auto statement = db.prepare ("SELECT ifnull(min(`recid`), 0), ifnull(max(`recid`), 0), count(*) FROM " + table);

    if (statement == nullptr || ! orderTableStep (*statement))
        return false;

    const auto row = statement->fetchRow();

    if (row.size() < 3)
        return false;

    lowest = sqliteRowGetInt (row, 0);
    highest = sqliteRowGetInt (row, 1);
    count = sqliteRowGetInt (row, 2);
    return true;
}

bool QLLibraryOrderTable::orderOf (const std::vector<int>& ids, std::vector<int>& ordered)
{
    if (ids.empty())
        return true;

    juce::String list;

    for (const auto id : ids)
        list << (list.isEmpty() ? "" : ",") << id;

    auto statement = db.prepare ("SELECT `recid` FROM " + table + " WHERE `recid` IN (" + list
                                 + ") ORDER BY `weighting`, `Volume` DESC, `Track`, `recid`");
    return statement != nullptr && orderTableReadIds (*statement, ordered);
}

int QLLibraryOrderTable::precedes (int a, int b)
{
    // Prepared once per object: a catch-up compares each moved record about twenty times.
    if (comparison == nullptr)
        comparison = db.prepare ("SELECT `recid` FROM " + table + " WHERE `recid` IN (?1, ?2) "
                                 "ORDER BY `weighting`, `Volume` DESC, `Track`, `recid`");

    if (comparison == nullptr)
        return -1;

    std::vector<int> both;
    comparison->bindInt (1, a);
    comparison->bindInt (2, b);

    if (! orderTableReadIds (*comparison, both) || both.size() != 2)
        return -1;

    return both[0] == a ? 1 : 0;
}
