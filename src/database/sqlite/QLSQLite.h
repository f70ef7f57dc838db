#pragma once

#include "database/sqlite/SQLiteConnection.h"
#include "database/sqlite/SQLiteStatement.h"
#include "database/sqlite/SQLiteValues.h"
#include "database/sqlite/SQLiteWriteBlob.h"

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

struct sqlite3;

/** One SQLite connection: every SQLite file of the program is opened, queried and written
    through it. Held through boost::shared_ptr; the object owns its connection and closes it
    when destroyed. Every operation takes the process-wide SQLite lock (SQLiteLock.h).

    Statements made by prepare() share the connection's record: closing the connection while one
    is still alive finalises it (logging "Closing leaked statement") and leaves it failing cleanly
    instead of touching a dead handle. */
class QLSQLite
{
public:
    QLSQLite();
    virtual ~QLSQLite();

    /** Opens or creates the file; empty on success, else "Error Code:" and the SQLite code. A new
        file gets 65536-byte pages. An "encrypted" open applies the configured key, if any.
        Every connection waits up to busyTimeoutMilliseconds for a lock another connection
        holds before a statement fails as busy. */
    juce::String open (const juce::String& path, bool encrypted);
    /** Opens an existing or new plain file as open does, for a long read nobody waits for: its
        page reads give way to the program's searches (SQLiteYieldingReads.h). */
    juce::String openYielding (const juce::String& path);
    static constexpr int busyTimeoutMilliseconds = SQLiteConnection::defaultBusyTimeoutMs;
    /** This connection's bound on a wait for a lock, in place of busyTimeoutMilliseconds. */
    void setBusyTimeout (int milliseconds);
    /** True when a statement made under the SQLite lock (any of the program's own calls) has
        waited for a file another connection held within the last milliseconds: work that holds
        a file without that lock (the background check of a library) lets go of it then. */
    static bool wasBusyWaitedForWithin (juce::uint32 milliseconds) noexcept;
    juce::String openInMemory();

    /** Runs one or more statements; the SQLite result code, 1 without a connection. */
    int execute (const juce::String& sql);

    /** A prepared statement, or an empty pointer when the text does not prepare. */
    boost::shared_ptr<SQLiteStatement> prepare (const juce::String& sql);

    int beginTransaction();
    int endTransaction();
    int savepoint (const juce::String& name);
    int releaseSavepoint (const juce::String& name);
    bool isInTransaction();

    /** Switches the connection's triggers off for a writer that does their work itself, until a
        statement that was not let through for this suspension (SQLiteStatement::
        letThroughSuspendedTriggers) runs, text is executed, a blob is opened or the raw handle is
        taken: each of those switches them on again first, so no other statement ever runs
        without them. A write that needs no trigger also needs no statement journal, which is
        what a writer of many rows saves. TEMP triggers on the table fire even with SQLite's
        switch off, so they are lifted for the suspension and made again after it. False when
        SQLite refuses or a statement is part-way through running; the triggers then stay on. */
    bool suspendTriggers (const juce::String& table);
    void restoreTriggers();
    bool areTriggersSuspended() const noexcept;
    /** A number for the current suspension, different for each; 0 while the triggers are on. */
    unsigned int getTriggerSuspension() const noexcept;

    void attachDatabase (const juce::File& file, const juce::String& alias);
    void detachDatabase (const juce::String& alias);

    juce::StringArray getTableNames();
    /** True when a table of that name exists on the connection (views do not count); names
        compare without case, as SQLite's do. */
    bool hasTable (const juce::String& name);
    int getPageSize();
    juce::int64 getLastInsertRowId();
    void setBulkLoadPragmas();

    /** A stream over one blob cell (the caller owns it), or null when SQLite refuses. */
    SQLiteWriteBlob* openWriteBlob (const juce::String& table, const juce::String& column,
                                    juce::int64 rowId, const juce::String& databaseName = "main");

    /** The raw handle, for registering functions, collations and modules on the connection;
        null before open. Use it under the SQLite lock. Whatever the holder runs on it runs with
        the triggers on: taking it ends a trigger suspension. */
    sqlite3* getHandle() const noexcept;
    bool isOpen() const noexcept        { return connection->handle != nullptr; }

    /** Told each time SQLite finds the file damaged (SQLITE_CORRUPT or SQLITE_NOTADB, in a step,
        a prepare or executed text), with SQLite's message; on the thread that met it, under the
        SQLite lock, so it must not block (QLAlertPresenter::show does not). A step that meets
        damage ends the statement's rows: a reader that must not pass such rows as whole compares
        getDamageCount before and after. */
    void setDamageHandler (std::function<void (const juce::String& message)> handler);
    unsigned int getDamageCount() const noexcept;
    /** How often a write to the file failed in executed text, a prepare or a step (an I/O error,
        a full disk), and SQLite's words for the last. */
    unsigned int getWriteFailureCount() const noexcept;
    /** How often a statement gave up on the file because another connection or program held it
        locked past the busy bound: the file is in use, not damaged. */
    unsigned int getBusyFailureCount() const noexcept;
    juce::String getLastWriteFailure() const;
    /** Damage a reader found that SQLite itself did not flag (a record its index lists that the
        table lacks): counted and told to the damage handler as SQLite's own would be. */
    void reportDamage (const juce::String& message);

    /** True when the file begins as every SQLite database does ("SQLite format 3" and a zero
        byte). SQLite itself takes an empty file for an empty database, and reports a file that is
        none only at its first read; a caller that must never write into a file it did not make
        asks this first. */
    static bool hasDatabaseHeader (const juce::File& file);

    /** The six pragmas a bulk loader sets: no sync, no journal, exclusive locking, temporary
        store in memory and a 5000-page cache. */
    static const juce::String& getBulkLoadPragmas();

    /** The key applied by encrypted opens, a setting of the program; empty (the default) applies
        none. SQLite builds without a codec ignore it, so such files stay plain SQLite files and
        readable either way. The key never appears in the log. */
    static void setEncryptionKey (const juce::String& key);

    juce::String lastError;
    juce::CriticalSection connectionLock;

private:
    juce::String openThrough (const juce::String& path, bool encrypted, bool yielding);
    void close();
    int executeLogging (const juce::String& sql, const juce::String& textForLog);

    boost::shared_ptr<SQLiteConnection> connection;

    JUCE_DECLARE_NON_COPYABLE (QLSQLite)
};

/** Registers "qlcollate" on the connection: en_US, primary strength, so comparisons ignore case
    and accents. 0 on success, -1 when ICU has no such collator. */
int registerCollation (sqlite3* db);
