/*
 * Switches a connection's triggers off and on, and counts the failures SQLite reports. Suspending
 * drops the table's TEMP triggers, keeps their CREATE text in liftedTriggers and then turns off
 * SQLite's own trigger switch; restoring turns the switch on and runs that text. The flag
 * triggersSuspended is set once a trigger has been dropped, so that a suspension failing half-way
 * can undo itself through restoreTriggers, which does nothing while the flag is false. Shared
 * state changes under the recursive SQLite lock, so these methods may call one another.
 */
#include "database/sqlite/SQLiteConnection.h"

#include "foundation/text/QLUTF8Text.h"
#include "database/sqlite/SQLiteLock.h"

#include <sqlite3.h>

namespace
{
bool connectionRunsText (sqlite3* handle, const std::string& sql)
{
    return sqlite3_exec (handle, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}
}

bool SQLiteConnection::suspendTriggers (const std::string& table)
{
    const SQLiteLock::ScopedLockType sl (getSQLiteLock());

    if (handle == nullptr)
        return false;

    if (triggersSuspended)
        return true;

    // Switching expires every statement: one that is part-way through would fail at its next
    // table open instead of finishing, so nothing may be running.
    for (auto* other = sqlite3_next_stmt (handle, nullptr); other != nullptr; other = sqlite3_next_stmt (handle, other))
        if (sqlite3_stmt_busy (other))
            return false;

    // The triggers are listed in full and the query is finalised before the first one is dropped,
    // since a drop changes the very table the query reads.
    std::vector<std::pair<std::string, std::string>> temporary;
    sqlite3_stmt* query = nullptr;

    if (sqlite3_prepare_v2 (handle, "SELECT `name`, `sql` FROM temp.sqlite_master WHERE `type` = 'trigger' AND `tbl_name` = ?1 COLLATE NOCASE",
                            -1, &query, nullptr) != SQLITE_OK)
        return false;

    sqlite3_bind_text (query, 1, table.c_str(), (int) table.size(), SQLITE_TRANSIENT);

    while (sqlite3_step (query) == SQLITE_ROW)
    {
        const auto* name = reinterpret_cast<const char*> (sqlite3_column_text (query, 0));
        const auto* text = reinterpret_cast<const char*> (sqlite3_column_text (query, 1));

        if (name != nullptr && text != nullptr)
            temporary.emplace_back (name, text);
    }

    sqlite3_finalize (query);

    // SQLite keeps a trigger's text as "CREATE TRIGGER " and the rest; made again it must go
    // into the temporary schema, not the one of its table.
    const std::string stored ("CREATE TRIGGER ");

    for (const auto& [name, text] : temporary)
    {
        // Text in another form cannot be rewritten below, so the suspension is given up and the
        // triggers dropped so far are made again.
        if (text.compare (0, stored.size(), stored) != 0)
        {
            restoreTriggers();
            return false;
        }

        std::string quoted;

        for (auto c : name)
            quoted += c == '"' ? std::string ("\"\"") : std::string (1, c);

        if (! connectionRunsText (handle, "DROP TRIGGER temp.\"" + quoted + "\""))
        {
            restoreTriggers();
            return false;
        }

        // "CREATE TRIGGER t AFTER ..." is kept as "CREATE TEMP TRIGGER t AFTER ...".
        liftedTriggers.push_back ("CREATE TEMP TRIGGER " + text.substr (stored.size()));
        triggersSuspended = true;
    }

    // SQLite writes the setting now in force into this variable; starting from 1, only a reported
    // 0 counts as switched off.
    int enabled = 1;

    if (sqlite3_db_config (handle, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, &enabled) != SQLITE_OK || enabled != 0)
    {
        // Needed even when no TEMP trigger was lifted: without the flag restoreTriggers would
        // return before touching the switch.
        triggersSuspended = true;
        restoreTriggers();
        return false;
    }

    triggersSuspended = true;
    ++suspension;
    return true;
}

void SQLiteConnection::restoreTriggers()
{
    const SQLiteLock::ScopedLockType sl (getSQLiteLock());

    if (! triggersSuspended || handle == nullptr)
        return;

    triggersSuspended = false;
    int enabled = 0;
    sqlite3_db_config (handle, SQLITE_DBCONFIG_ENABLE_TRIGGER, 1, &enabled);
    jassert (enabled == 1);

    for (const auto& text : liftedTriggers)
    {
        if (! connectionRunsText (handle, text))
        {
            juce::Logger::writeToLog ("Sql Error:" + QLUTF8Text::toString (sqlite3_errmsg (handle)) + " " + QLUTF8Text::toString (text.c_str()));
            jassertfalse;
        }
    }

    liftedTriggers.clear();
}

bool SQLiteConnection::noteDamage (int resultCode)
{
    // The low byte of an extended code is its primary code: SQLITE_IOERR_READ, 266, gives 10,
    // which is SQLITE_IOERR.
    const int primary = resultCode & 0xff;

    if (primary == SQLITE_IOERR || primary == SQLITE_FULL || primary == SQLITE_CANTOPEN || primary == SQLITE_READONLY)
    {
        const SQLiteLock::ScopedLockType sl (getSQLiteLock());
        ++writeFailureCount;
        // The message belongs to the latest failed call on the handle, so a failure has to be
        // reported before another SQLite call is made.
        const char* message = handle != nullptr ? sqlite3_errmsg (handle) : nullptr;
        lastWriteFailure = message != nullptr ? message : sqlite3_errstr (resultCode);
        return false;
    }

    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
    {
        const SQLiteLock::ScopedLockType sl (getSQLiteLock());
        ++busyFailureCount;
        return false;
    }

    if (primary != SQLITE_CORRUPT && primary != SQLITE_NOTADB)
        return false;

    const SQLiteLock::ScopedLockType sl (getSQLiteLock());
    const char* message = handle != nullptr ? sqlite3_errmsg (handle) : nullptr;
    // The std::string selects the overload that takes a message, and copies the text before the
    // handler can make SQLite calls that overwrite it.
    noteDamage (std::string (message != nullptr ? message : sqlite3_errstr (resultCode)));
    return true;
}

void SQLiteConnection::noteDamage (const std::string& text)
{
    const SQLiteLock::ScopedLockType sl (getSQLiteLock());
    ++damageCount;
    juce::Logger::writeToLog ("SQLite Corrupt: " + QLUTF8Text::toString (text.c_str()));

    if (damageHandler)
        damageHandler (text);
}
