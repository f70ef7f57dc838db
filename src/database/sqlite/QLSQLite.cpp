#include "database/sqlite/QLSQLite.h"

#include "foundation/text/QLUTF8Text.h"
#include "database/sqlite/QLExceptions.h"
#include "database/sqlite/SQLiteLock.h"
#include "database/sqlite/SQLiteQuoting.h"
#include "database/sqlite/SQLiteYieldingReads.h"
#include "platform/files/RegularFileRead.h"

#include <sys/stat.h>
#include <sqlite3.h>

#include <atomic>

namespace
{
void logLine (const juce::String& text)
{
    juce::Logger::writeToLog (text);
}

juce::String& encryptionKey()
{
    static juce::String key;
    return key;
}

constexpr int closeBusyPauseMs = 20;
}

QLSQLite::QLSQLite()
    : connection (boost::make_shared<SQLiteConnection>())
{
}

QLSQLite::~QLSQLite()
{
    close();
}

namespace
{
constexpr int busyWaitPauseMs = 5;

/** juce::Time::getMillisecondCounter at the last busy wait of a call under the SQLite lock; 0 for none yet. */
std::atomic<juce::uint32> lastBusyWait { 0 };

/** Set once, before SQLite first starts: SQLite's own count of the memory it holds, which nothing
    here reads, takes one process-wide mutex on every allocation and free, so that connections
    read by threads of their own (the library order read in parts) would wait for each other
    at every one. A first call after SQLite has started changes nothing. */
void configureSQLiteOnce()
{
    static const bool configured = [] { return sqlite3_config (SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK; }();
    juce::ignoreUnused (configured);
}

/** SQLite's busy handler on every connection: sleeps in short pauses with the program's SQLite
    lock given up (the work that holds the file may be another thread's, needing that lock to
    finish), until the bound. */
int qlsqliteBusyWait (void* owner, int attempt)
{
    if (attempt * busyWaitPauseMs >= static_cast<const SQLiteConnection*> (owner)->busyTimeoutMs)
        return 0;
    if (getSQLiteLock().isHeldByCurrentThread())
        lastBusyWait = juce::jmax (1u, juce::Time::getMillisecondCounter());
    else if (juce::Thread::currentThreadShouldExit())
        return 0;   // reading outside the lock (the background check), and told to end
    const SQLiteLock::ScopedReleaseAll unlock (getSQLiteLock());
    juce::Thread::sleep (busyWaitPauseMs);
    return 1;
}
}

const juce::String& QLSQLite::getBulkLoadPragmas()
{
    static const juce::String text ("PRAGMA synchronous = OFF;\t\t\t\t\t   "
                                    "PRAGMA journal_mode = OFF;\t\t\t\t\t   "
                                    "PRAGMA locking_mode = EXCLUSIVE;\t\t\t\t\t   "
                                    "PRAGMA temp_store = MEMORY;               "
                                    "PRAGMA count_changes = OFF;\t\t\t\t\t   "
                                    "PRAGMA cache_size=5000;");
    return text;
}

void QLSQLite::setEncryptionKey (const juce::String& key)
{
    const SQLiteLock::ScopedLockType sl (getSQLiteLock());
    encryptionKey() = key;
}

juce::String QLSQLite::open (const juce::String& path, bool encrypted)
{
    return openThrough (path, encrypted, false);
}

juce::String QLSQLite::openYielding (const juce::String& path)
{
    return openThrough (path, false, true);
}

juce::String QLSQLite::openThrough (const juce::String& path, bool encrypted, bool yielding)
{
    const SQLiteLock::ScopedLockType sl (getSQLiteLock());
    configureSQLiteOnce();
    const char* const layer = yielding ? SQLiteYieldingReads::layerName() : nullptr;

    if (yielding && layer == nullptr)
        return "Error Code:" + juce::String (SQLITE_ERROR);

    if (connection->handle != nullptr)
    {
        // Opening twice would orphan the first connection and its statements.
        jassertfalse;
        close();
    }

    const bool isNew = ! path.startsWithChar (':')
                    && ! path.contains ("mode=memory")
                    && ! juce::File::getCurrentWorkingDirectory().getChildFile (path).exists();

    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;

    if (path.startsWith ("file:"))
        flags |= SQLITE_OPEN_URI;
    else if (! path.startsWithChar (':'))
    {
        // SQLite opens whatever the name is: a FIFO holds its first read up for ever, a link to
        // a device is read (and written) as a database. Only a regular file, or none, is one.
        struct stat info {};
        if (::stat (path.toRawUTF8(), &info) == 0 && ! S_ISREG (info.st_mode))
        {
            qlfiles::logRefusal (juce::File::getCurrentWorkingDirectory().getChildFile (path).getFullPathName(), "is not a regular file");
            return "Error Code:" + juce::String (SQLITE_CANTOPEN);
        }
    }

    sqlite3* handle = nullptr;
    int outcome = sqlite3_open_v2 (path.toRawUTF8(), &handle, flags, layer);

    if (outcome != SQLITE_OK)
    {
        sqlite3_close (handle);
        return "Error Code:" + juce::String (outcome);
    }

    connection->handle = handle;

    // A lock another connection holds (the background check's, another program's) is waited
    // for, up to a bound, rather than failing the statement at once with "database is locked".
    sqlite3_busy_handler (handle, qlsqliteBusyWait, connection.get());

    if (! encrypted)
    {
        if (execute ("pragma page_size=65536;") != SQLITE_OK)
            jassertfalse;

        if (isNew && execute ("vacuum;") != SQLITE_OK)
            jassertfalse;

        if (registerCollation (handle) != 0)
            jassertfalse;
    }
    else
    {
        logLine ("opening encrypted database:" + path);

        const auto& key = encryptionKey();

        // The statement holds the key, so its log line names only the pragma.
        if (key.isNotEmpty() && executeLogging ("PRAGMA key = " + sqliteQuoteString (key), "PRAGMA key") != SQLITE_OK)
            jassertfalse;

        if (execute ("PRAGMA cipher_migrate") != SQLITE_OK)
            jassertfalse;

        outcome = execute ("SELECT count(*) FROM sqlite_master");
    }

    return outcome == SQLITE_OK ? juce::String() : "Error Code:" + juce::String (outcome);
}

bool QLSQLite::wasBusyWaitedForWithin (juce::uint32 milliseconds) noexcept
{
    const auto last = lastBusyWait.load();
    return last != 0 && juce::Time::getMillisecondCounter() - last <= milliseconds;
}

void QLSQLite::setBusyTimeout (int milliseconds)
{
    const SQLiteLock::ScopedLockType sl (getSQLiteLock());
    connection->busyTimeoutMs = juce::jmax (0, milliseconds);
}

juce::String QLSQLite::openInMemory()
{
    return open (":memory:", false);
}

int QLSQLite::execute (const juce::String& sql)
{
    return executeLogging (sql, sql);
}

int QLSQLite::executeLogging (const juce::String& sql, const juce::String& textForLog)
{
    const SQLiteLock::ScopedLockType sl (getSQLiteLock());

    if (connection->handle == nullptr)
    {
        jassertfalse;
        return 1;
    }

    // Executed text may write any table, and schema changes go this way: the triggers are on.
    connection->restoreTriggers();

    char* message = nullptr;
    const int rc = sqlite3_exec (connection->handle, sql.toRawUTF8(), nullptr, nullptr, &message);
    connection->noteDamage (rc);

    if (message != nullptr)
    {
        lastError = QLUTF8Text::toString (message);
        sqlite3_free (message);
        logLine ("Sql Error:" + lastError + " " + textForLog);
        logLine (QLUTF8Text::toString (QLExceptions::SQLError (lastError.toStdString()).what()));
    }

    return rc;
}

boost::shared_ptr<SQLiteStatement> QLSQLite::prepare (const juce::String& sql)
{
    const SQLiteLock::ScopedLockType sl (getSQLiteLock());

    if (connection->handle == nullptr)
    {
        jassertfalse;
        return {};
    }

    auto statement = boost::make_shared<SQLiteStatement> (connection);

    try
    {
        statement->appendSQL (sql);
    }
    catch (...)
    {
        jassertfalse;
        return {};
    }

    return statement;
}

void QLSQLite::setDamageHandler (std::function<void (const juce::String& message)> handler)
{
    const SQLiteLock::ScopedLockType sl (getSQLiteLock());

    if (handler == nullptr)
        connection->damageHandler = nullptr;
    else
        connection->damageHandler = [handler] (const std::string& message) { handler (QLUTF8Text::toString (message.c_str())); };
}

bool QLSQLite::hasDatabaseHeader (const juce::File& file)
{
    static const char magic[16] = "SQLite format 3";
    char head[16] = {};
    juce::FileInputStream in (file);
    return in.openedOk() && in.read (head, 16) == 16 && std::memcmp (head, magic, 16) == 0;
}

void QLSQLite::reportDamage (const juce::String& message)
{
    connection->noteDamage (message.toStdString());
}

unsigned int QLSQLite::getWriteFailureCount() const noexcept
{
    const SQLiteLock::ScopedLockType sl (getSQLiteLock());
    return connection->writeFailureCount;
}

unsigned int QLSQLite::getBusyFailureCount() const noexcept
{
    const SQLiteLock::ScopedLockType sl (getSQLiteLock());
    return connection->busyFailureCount;
}

juce::String QLSQLite::getLastWriteFailure() const
{
    const SQLiteLock::ScopedLockType sl (getSQLiteLock());
    return QLUTF8Text::toString (connection->lastWriteFailure.c_str());
}

unsigned int QLSQLite::getDamageCount() const noexcept
{
    const SQLiteLock::ScopedLockType sl (getSQLiteLock());
    return connection->damageCount;
}

sqlite3* QLSQLite::getHandle() const noexcept
{
    const SQLiteLock::ScopedLockType sl (getSQLiteLock());
    connection->restoreTriggers();
    return connection->handle;
}

bool QLSQLite::suspendTriggers (const juce::String& table)
{
    return connection->suspendTriggers (table.toStdString());
}

void QLSQLite::restoreTriggers()
{
    connection->restoreTriggers();
}

bool QLSQLite::areTriggersSuspended() const noexcept
{
    const SQLiteLock::ScopedLockType sl (getSQLiteLock());
    return connection->triggersSuspended;
}

unsigned int QLSQLite::getTriggerSuspension() const noexcept
{
    const SQLiteLock::ScopedLockType sl (getSQLiteLock());
    return connection->triggersSuspended ? connection->suspension : 0u;
}

int QLSQLite::beginTransaction()   { return execute ("BEGIN;"); }
int QLSQLite::endTransaction()     { return execute ("END;"); }

int QLSQLite::savepoint (const juce::String& name)
{
    return execute ("SAVEPOINT " + sqliteQuoteString (name));
}

int QLSQLite::releaseSavepoint (const juce::String& name)
{
    return execute ("RELEASE SAVEPOINT " + sqliteQuoteString (name));
}

bool QLSQLite::isInTransaction()
{
    const SQLiteLock::ScopedLockType sl (getSQLiteLock());
    return connection->handle != nullptr && sqlite3_get_autocommit (connection->handle) == 0;
}

void QLSQLite::attachDatabase (const juce::File& file, const juce::String& alias)
{
    jassert (file.exists());
    execute ("ATTACH DATABASE " + sqliteQuoteString (file.getFullPathName()) + " AS " + sqliteQuoteString (alias));
}

void QLSQLite::detachDatabase (const juce::String& alias)
{
    execute ("DETACH DATABASE " + sqliteQuoteString (alias));
}

juce::StringArray QLSQLite::getTableNames()
{
    const SQLiteLock::ScopedLockType sl (getSQLiteLock());
    juce::StringArray names;

    if (auto statement = prepare ("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name;"))
        if (statement->execute().isEmpty())
            for (auto row = statement->fetchRow(); ! row.empty(); row = statement->fetchRow())
                names.add (sqliteRowGetString (row, 0));

    return names;
}

bool QLSQLite::hasTable (const juce::String& name)
{
    const SQLiteLock::ScopedLockType sl (getSQLiteLock());

    if (connection->handle == nullptr)
        return false;

    // SQLite's own table check: no statement against a missing table is ever prepared, so
    // nothing is logged either way.
    return sqlite3_table_column_metadata (connection->handle, nullptr, name.toRawUTF8(), nullptr,
                                          nullptr, nullptr, nullptr, nullptr, nullptr) == SQLITE_OK;
}

int QLSQLite::getPageSize()
{
    const SQLiteLock::ScopedLockType sl (getSQLiteLock());

    if (connection->handle == nullptr)
        return -1;

    if (auto statement = prepare ("pragma page_size;"))
    {
        auto row = statement->executeAndFetchRow();

        if (! row.empty())
            return sqliteRowGetInt (row, 0);
    }

    return -1;
}

juce::int64 QLSQLite::getLastInsertRowId()
{
    const SQLiteLock::ScopedLockType sl (getSQLiteLock());
    return connection->handle != nullptr ? (juce::int64) sqlite3_last_insert_rowid (connection->handle) : -1;
}

void QLSQLite::setBulkLoadPragmas()
{
    execute (getBulkLoadPragmas());
}

SQLiteWriteBlob* QLSQLite::openWriteBlob (const juce::String& table, const juce::String& column,
                                          juce::int64 rowId, const juce::String& databaseName)
{
    const SQLiteLock::ScopedLockType sl (getSQLiteLock());

    // An open blob stream counts as a running statement and would stop a later switch.
    connection->restoreTriggers();
    sqlite3_blob* blob = nullptr;

    if (connection->handle == nullptr
        || sqlite3_blob_open (connection->handle, databaseName.toRawUTF8(), table.toRawUTF8(),
                              column.toRawUTF8(), (sqlite3_int64) rowId, 1, &blob) != SQLITE_OK)
    {
        if (blob != nullptr)
            sqlite3_blob_close (blob);

        jassertfalse;
        return nullptr;
    }

    return new SQLiteWriteBlob (connection, blob);
}

void QLSQLite::close()
{
    auto& lock = getSQLiteLock();
    const SQLiteLock::ScopedLockType sl (lock);

    if (connection->handle == nullptr)
        return;

    // TEMP triggers lifted for a suspension end with the connection anyway.
    connection->triggersSuspended = false;
    connection->liftedTriggers.clear();
    int rc = sqlite3_close (connection->handle);
    bool releasedLeftovers = false;

    while (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
    {
        {
            const SQLiteLock::ScopedReleaseAll unlock (lock);
            juce::Thread::sleep (closeBusyPauseMs);
        }

        if (! releasedLeftovers)
        {
            releasedLeftovers = true;

            // The objects stay registered (their destructors unregister them, under this lock)
            // but lose their handles, so they neither use the closed connection nor finalise
            // a second time.
            for (auto* statement : connection->statements)
            {
                logLine ("Closing leaked statement");
                statement->releaseOnClose();
            }

            for (auto* blob : connection->blobs)
                blob->releaseOnClose();

            // Anything prepared behind the wrapper's back would keep the close waiting forever.
            while (auto* stray = sqlite3_next_stmt (connection->handle, nullptr))
            {
                logLine ("Closing leaked statement");
                sqlite3_finalize (stray);
            }
        }

        rc = sqlite3_close (connection->handle);
    }

    if (rc != SQLITE_OK)
        logLine (juce::String::formatted ("error closing!: %d", rc));

    connection->handle = nullptr;
}
