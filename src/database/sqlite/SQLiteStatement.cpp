/*
 * Runs one prepared statement in either of two ways. execute binds the collected values and makes
 * the first step, after which the fetch methods read the current row and step on to the next, so
 * hasRow tells whether a row is waiting to be read. run, runWith and bindAllAndRun go through
 * stepToTheEnd, which hands out no rows and clears the bindings. A step that meets a busy file
 * gives the SQLite lock up while it sleeps; another thread may close the connection then, so the
 * statement handle is tested again after each such pause.
 */
#include "database/sqlite/SQLiteStatement.h"
#include "foundation/text/QLUTF8Text.h"

#include "database/sqlite/QLExceptions.h"
#include "database/sqlite/SQLiteLock.h"
#include "foundation/values/QLCFDictionary.h"

#include <sqlite3.h>

#include <cstdlib>
#include <type_traits>

namespace
{
using BlobPtr = boost::shared_ptr<juce::MemoryBlock>;

void logStatementLine (const juce::String& text)
{
    juce::Logger::writeToLog (text);
}

constexpr int busyPauseMs = 5;
// Bounds stepToTheEnd only, beside the time limit: the eleventh busy answer in a row ends the run,
// after pauses of 55 ms in all.
constexpr int maxRunRepeats = 10;
constexpr int lockedSharedCache = 262; // SQLITE_LOCKED_SHAREDCACHE, in case extended codes are on

/** The bound on one step's wait for a lock, counted from the step's start, so that it takes in
    the busy handler's own wait within the step. */
class LockWait
{
public:
    explicit LockWait (const SQLiteConnection* connection) noexcept
        : boundMs (connection != nullptr ? connection->busyTimeoutMs : SQLiteConnection::defaultBusyTimeoutMs) {}

    // Reaching the bound counts as expired, so a timeout of 0 ends the wait at the first test.
    bool expired() const noexcept  { return juce::Time::getMillisecondCounterHiRes() - start >= boundMs; }

private:
    const double boundMs;
    const double start = juce::Time::getMillisecondCounterHiRes();
};
}

// The object registers its own address so that closing the connection can release its handle. The
// argument has been moved from by the time the body runs, so the body uses the member.
SQLiteStatement::SQLiteStatement (boost::shared_ptr<SQLiteConnection> connectionToUse)
    : connection (std::move (connectionToUse))
{
    const SQLiteLock::ScopedLockType sl (getSQLiteLock());

    jassert (connection != nullptr && connection->handle != nullptr);

    if (connection != nullptr)
        connection->statements.insert (this);
}

// Leaving the register under the lock keeps a close on another thread from reaching an object that
// is being destroyed. After a close the handle is already null and finalize has nothing left to
// release.
SQLiteStatement::~SQLiteStatement()
{
    const SQLiteLock::ScopedLockType sl (getSQLiteLock());
    finalize();

    if (connection != nullptr)
        connection->statements.erase (this);
}

// Null once the connection has been closed, although the shared SQLiteConnection itself lives on.
sqlite3* SQLiteStatement::db() const noexcept
{
    return connection != nullptr ? connection->handle : nullptr;
}

// The text is added to what earlier calls gave and the whole is prepared again, so after each call
// it must be a complete statement. Preparing also drops the values collected so far: bind comes
// after the last appendSQL.
void SQLiteStatement::appendSQL (const juce::String& text)
{
    const SQLiteLock::ScopedLockType sl (getSQLiteLock());
    sql << text;
    prepareStatement();
}

// Failures are thrown as a plain int holding the SQLite result code, while empty text just leaves
// the object without a statement.
void SQLiteStatement::prepareStatement()
{
    const SQLiteLock::ScopedLockType sl (getSQLiteLock());
    finalize();

    if (sql.isEmpty())
    {
        jassertfalse;
        return;
    }

    if (db() == nullptr)
    {
        jassertfalse;
        throw (int) SQLITE_MISUSE;
    }

    // Only the first statement in the text is compiled; with no tail pointer passed, whatever
    // follows it goes unnoticed.
    const int rc = sqlite3_prepare_v2 (db(), sql.toRawUTF8(), -1, &statement, nullptr);

    if (rc != SQLITE_OK)
    {
        // Damage can show up this early, because SQLite may have to read the schema from the file
        // to prepare.
        if (connection != nullptr)
            connection->noteDamage (rc);
        logStatementLine (sql);
        logStatementLine (QLUTF8Text::toString (sqlite3_errmsg (db())));
        jassertfalse;
        finalize();
        throw rc;
    }
}

namespace
{
/** The value a var is bound as; false for objects, arrays and binary data, which have no SQL
    form (the var is then kept so that the mistake shows again, as an unbindable value, when the
    statement runs). */
bool boundFormOf (const juce::var& v, boost::any& form)
{
    // Each cast stores exactly one of the types bindOne looks for; a var left inside the any would
    // match none of them.
    if (v.isVoid())        form = SQLiteNull();
    else if (v.isString()) form = v.toString();
    else if (v.isInt())    form = (int) v;
    else if (v.isInt64())  form = (juce::int64) v;
    else if (v.isDouble()) form = (double) v;
    else if (v.isBool())   form = (bool) v;
    else
    {
        jassertfalse;
        return false;
    }
    return true;
}
}

// Only collects the value; SQLite sees it when the statement is executed or run, which also
// empties the collection, so the same indexes can be bound again for the next run. A var replaces
// a value already collected for its index, while for any other type the first value stays.
void SQLiteStatement::bind (int index, const boost::any& value)
{
    if (auto* v = boost::any_cast<juce::var> (&value))
    {
        boost::any form;
        if (boundFormOf (*v, form))
        {
            values[index] = std::move (form);
            return;
        }
    }

    if (values.find (index) != values.end())
    {
        jassertfalse;
        return;
    }

    values[index] = value;
}

// Hands one value to SQLite and reports whether it was taken. SQLITE_TRANSIENT makes SQLite copy
// text and bytes at once, which callers rely on: execute empties its values before the first step,
// and text converted here lives only for the call.
bool SQLiteStatement::bindOne (int index, const boost::any& value)
{
    // A string's own UTF-8 is what the library stores, so it goes as it is, where a UTF-16 copy
    // would be made only to be converted back on the way in.
    auto bindText = [this, index] (const juce::String& text)
    {
        return sqlite3_bind_text (statement, index, text.toRawUTF8(), (int) text.getNumBytesAsUTF8(), SQLITE_TRANSIENT);
    };

    auto bindBlob = [this, index] (const juce::MemoryBlock& block)
    {
        // An empty block passes "" because SQLite binds a null pointer as NULL, not as a blob of
        // length zero.
        return sqlite3_bind_blob (statement, index, block.getSize() > 0 ? block.getData() : "", (int) block.getSize(), SQLITE_TRANSIENT);
    };

    int rc = SQLITE_OK;

    // The held type must match exactly, so the order of these tests does not matter and an
    // unlisted type such as const char* falls through to the last branch. An unsigned int is
    // widened to 64 bits, so 4294967295 stays positive. A SQLiteBlobHolder is bound as that many
    // zero bytes, a negative length as none.
    if (auto* text = boost::any_cast<juce::String> (&value))                 rc = bindText (*text);
    else if (auto* identifier = boost::any_cast<juce::Identifier> (&value))  rc = bindText (identifier->toString());
    else if (auto* ref = boost::any_cast<juce::StringRef> (&value))          rc = bindText (juce::String (*ref));
    else if (auto* stdText = boost::any_cast<std::string> (&value))
        rc = sqlite3_bind_text (statement, index, stdText->data(), (int) stdText->size(), SQLITE_TRANSIENT);
    else if (auto* block = boost::any_cast<juce::MemoryBlock> (&value))      rc = bindBlob (*block);
    else if (auto* sharedBlock = boost::any_cast<BlobPtr> (&value))
        rc = *sharedBlock != nullptr ? bindBlob (**sharedBlock) : sqlite3_bind_null (statement, index);
    else if (auto* i = boost::any_cast<int> (&value))                        rc = sqlite3_bind_int64 (statement, index, *i);
    else if (auto* u = boost::any_cast<unsigned int> (&value))               rc = sqlite3_bind_int64 (statement, index, *u);
    else if (auto* i64 = boost::any_cast<juce::int64> (&value))              rc = sqlite3_bind_int64 (statement, index, *i64);
    else if (auto* d = boost::any_cast<double> (&value))                     rc = sqlite3_bind_double (statement, index, *d);
    else if (auto* f = boost::any_cast<float> (&value))                      rc = sqlite3_bind_double (statement, index, *f);
    else if (auto* b = boost::any_cast<bool> (&value))                       rc = sqlite3_bind_int64 (statement, index, *b ? 1 : 0);
    else if (auto* holder = boost::any_cast<SQLiteBlobHolder> (&value))
        rc = sqlite3_bind_zeroblob (statement, index, juce::jmax (0, (int) holder->length));
    else if (boost::any_cast<SQLiteNull> (&value) != nullptr)                rc = sqlite3_bind_null (statement, index);
    else
    {
        // A juce::var that reached here holds an object or array; it, like any other type,
        // binds nothing and the parameter stays NULL.
        jassertfalse;
        return false;
    }

    if (rc != SQLITE_OK)
    {
        jassertfalse;
        return false;
    }

    return true;
}

// Reports a mismatch but stops nothing. SQLite's count is the highest parameter index, not the
// number of markers: a statement using just ?1 and ?3 counts 3.
void SQLiteStatement::checkParameterCount (size_t given)
{
    const int parameterCount = sqlite3_bind_parameter_count (statement);

    if (parameterCount != (int) given)
    {
        jassertfalse;
        logStatementLine (sql + " BindCount:" + juce::String (parameterCount) + " Vector:" + juce::String ((int) given));
    }
}

void SQLiteStatement::bindValues()
{
    checkParameterCount (values.size());

    for (auto& [index, value] : values)
    {
        // SQLite numbers parameters from 1 and refuses an index below that, so such a value is not
        // bound.
        if (index < 1)
            jassertfalse;

        bindOne (index, value);
    }
}

// Marks the statement for the suspension now in force and no other. If it was let through for
// suspension 3, the number no longer matches in suspension 4 and requireTriggers switches the
// triggers back on. While triggers are on, the call has no effect.
void SQLiteStatement::letThroughSuspendedTriggers() noexcept
{
    const SQLiteLock::ScopedLockType sl (getSQLiteLock());

    if (connection != nullptr && connection->triggersSuspended)
        letThroughFor = connection->suspension;
}

// False also when there is no statement, so false alone does not prove that the statement writes.
bool SQLiteStatement::isReadOnly() const noexcept
{
    const SQLiteLock::ScopedLockType sl (getSQLiteLock());
    return statement != nullptr && sqlite3_stmt_readonly (statement) != 0;
}

int SQLiteStatement::getParameterCount() const noexcept
{
    const SQLiteLock::ScopedLockType sl (getSQLiteLock());
    return statement != nullptr ? sqlite3_bind_parameter_count (statement) : 0;
}

// Called before stepping, with the SQLite lock already held, so that a statement not let through
// for this suspension never runs without its triggers.
void SQLiteStatement::requireTriggers()
{
    if (connection != nullptr && connection->triggersSuspended && letThroughFor != connection->suspension)
        connection->restoreTriggers();
}

// True means the step succeeded, with hasRow telling a row from the end of the rows; a statement
// that yields no rows thus returns true with hasRow false. False means a failure, except that
// SQLITE_ERROR and SQLITE_MISUSE throw instead.
bool SQLiteStatement::step()
{
    auto& lock = getSQLiteLock();
    const SQLiteLock::ScopedLockType sl (lock);

    if (statement == nullptr)
    {
        jassertfalse;
        hasRow = false;
        return false;
    }

    requireTriggers();
    LockWait wait (connection.get());

    for (;;)
    {
        const int rc = sqlite3_step (statement);

        switch (rc)
        {
            case SQLITE_BUSY:
            case SQLITE_LOCKED:
            {
                if (wait.expired())
                {
                    // The step fails as a step that met any other error does, with its words.
                    logStatementLine ("SQLite Locked up: " + QLUTF8Text::toString (sqlite3_errmsg (db())) + ": " + sql);
                    if (connection != nullptr)
                        connection->noteDamage (rc);   // counted as a file in use, not as damage
                    sqlite3_reset (statement);
                    hasRow = false;
                    return false;
                }

                {
                    // All levels have to go: reached through executeAndFetchRow and execute, this
                    // thread holds at least three. The inner block ends before the handle is read
                    // again, so that the test below runs with the lock held.
                    const SQLiteLock::ScopedReleaseAll unlock (lock);
                    juce::Thread::sleep (busyPauseMs);
                }

                // The connection may have been closed while the lock was free.
                if (statement == nullptr)
                {
                    hasRow = false;
                    return false;
                }

                // Leaves the switch, not the loop, so the same statement is stepped again.
                break;
            }

            case SQLITE_ROW:
                hasRow = true;
                return true;

            case SQLITE_DONE:
                hasRow = false;
                return true;

            case SQLITE_ERROR:
            case SQLITE_MISUSE:
                jassertfalse;
                throw QLExceptions::UnknownError ("step failed: " + std::string (sqlite3_errmsg (db())));

            // A damaged file is no end of the rows: the connection counts it and tells its
            // owner, whose reads then fail (QLSQLite::getDamageCount) rather than pass as whole.
            case SQLITE_CORRUPT:
            case SQLITE_NOTADB:
                logStatementLine ("SQLite Corrupt");
                if (connection != nullptr)
                    connection->noteDamage (rc);
                hasRow = false;
                return false;

            case SQLITE_CONSTRAINT:
                // SQLite gives this code for any constraint, NOT NULL and CHECK included, not just
                // for a primary key.
                logStatementLine ("Primary Key Violation");
                logStatementLine (sql);
                jassertfalse;
                sqlite3_reset (statement);
                return false;

            default:
                return false;
        }
    }
}

// Starts the statement afresh and makes its first step. An empty string means success, whether or
// not there is a row; the error text otherwise is "sqlite error:0", since stepped is false
// whenever it is built.
juce::String SQLiteStatement::execute()
{
    const SQLiteLock::ScopedLockType sl (getSQLiteLock());

    bool stepped = false;

    if (statement != nullptr)
    {
        // Clearing leaves parameters that get no new value at NULL rather than at the last run's
        // value. The reset must come before bindValues, because SQLite refuses to bind to a
        // statement that has been stepped and not reset.
        sqlite3_clear_bindings (statement);
        sqlite3_reset (statement);
        hasRow = false;
        bindValues();
        values.clear();
        executed = true;
        stepped = step();
    }
    else
    {
        values.clear();
    }

    if (stepped)
        return {};

    jassertfalse;
    const juce::String error ("sqlite error:" + juce::String ((int) stepped));
    logStatementLine (error);
    return error;
}

// Moves on after a row has been copied out or visited, and tells whether that row may still be
// handed out. Callers must be done with SQLite's column pointers by now, as the step invalidates
// them. With emptyRowOnResetError false, a failure is logged and the row is kept.
bool SQLiteStatement::advanceAfterFetch (bool emptyRowOnResetError)
{
    if (step())
        return true;

    // Resetting returns the error of the failed step again if it has not been reset yet. If the
    // connection was closed during the step's pause the handle is null, which sqlite3_reset
    // accepts as a no-op.
    if (sqlite3_reset (statement) != SQLITE_OK)
    {
        logStatementLine (QLUTF8Text::toString (sqlite3_errmsg (db())));

        if (emptyRowOnResetError)
        {
            jassertfalse;
            return false;
        }
    }

    return true;
}

namespace
{
// Points into SQLite's own memory for the current row, so it holds only until the statement is
// next stepped, reset or finalised.
struct BlobBytes
{
    const void* data;
    int size;
};

/** Calls the visitor once per column of the current row with the column's index, name and value,
    typed by its storage class: juce::int64, double, juce::String, BlobBytes or SQLiteNull. */
template <typename Visitor>
void visitColumns (sqlite3_stmt* statement, Visitor&& visit)
{
    // The count is 0 when the statement has no current row, so nothing is visited then.
    const int columns = sqlite3_data_count (statement);

    for (int i = 0; i < columns; ++i)
    {
        switch (sqlite3_column_type (statement, i))
        {
            case SQLITE_INTEGER:
                visit (i, (juce::int64) sqlite3_column_int64 (statement, i));
                break;

            case SQLITE_FLOAT:
                visit (i, sqlite3_column_double (statement, i));
                break;

            case SQLITE_TEXT:
                visit (i, QLUTF8Text::toString ((const char*) sqlite3_column_text (statement, i),
                                                  sqlite3_column_bytes (statement, i)));
                break;

            case SQLITE_BLOB:
            {
                // SQLite returns a null pointer for a blob of length zero, which is passed on with
                // size 0.
                const void* data = sqlite3_column_blob (statement, i);
                visit (i, BlobBytes { data, data != nullptr ? sqlite3_column_bytes (statement, i) : 0 });
                break;
            }

            default:
                visit (i, SQLiteNull());
                break;
        }
    }
}

juce::String columnName (sqlite3_stmt* statement, int index)
{
    return QLUTF8Text::toString (sqlite3_column_name (statement, index));
}

/** Blob bytes that form valid UTF-8 text without a zero byte; the others cannot travel as text. */
bool isCleanText (const BlobBytes& blob)
{
    // A juce::String ends at its first zero byte, so the lengths differ when there is one: "ab", a
    // zero and "cd" are 5 bytes but give a text of 2.
    auto* bytes = static_cast<const char*> (blob.data);
    return QLUTF8Text::isValid (bytes, blob.size)
        && (int) QLUTF8Text::toString (bytes, blob.size).getNumBytesAsUTF8() == blob.size;
}
}

// Copies the row that the last step stopped at, then steps ahead, so the row no longer depends on
// the statement. An empty row means that none was waiting or that moving on failed.
SQLiteRow SQLiteStatement::fetchRow()
{
    const SQLiteLock::ScopedLockType sl (getSQLiteLock());

    if (! executed)
        jassertfalse;

    if (! hasRow || statement == nullptr)
        return {};

    SQLiteRow row;
    row.reserve ((size_t) sqlite3_data_count (statement));

    visitColumns (statement, [&row] (int, auto value)
    {
        using Type = decltype (value);

        if constexpr (std::is_same_v<Type, BlobBytes>)
        {
            // A block is made even for an empty blob, which keeps it apart from NULL, stored below
            // as an empty var.
            auto block = boost::make_shared<juce::MemoryBlock>();

            if (value.size > 0)
                block->append (value.data, (size_t) value.size);

            row.emplace_back (block);
        }
        else if constexpr (std::is_same_v<Type, SQLiteNull>)
        {
            row.emplace_back (juce::var());
        }
        else
        {
            // Integers arrive as juce::int64 however small they are, doubles as double and text as
            // juce::String, which are the types the sqliteRowGet functions test for.
            row.emplace_back (value);
        }
    });

    if (! advanceAfterFetch (true))
        return {};

    return row;
}

void SQLiteStatement::appendIntColumn (std::vector<int>& ids)
{
    const SQLiteLock::ScopedLockType sl (getSQLiteLock());

    if (! executed)
        jassertfalse;

    // Tested afresh for each row: stepping may have met the end, the connection may have been
    // closed during a busy pause, and a statement that has been reset has no columns in hand.
    while (hasRow && statement != nullptr && sqlite3_data_count (statement) > 0)
    {
        // Stays -1 for a NULL, REAL or blob, so such a row still adds an entry.
        int id = -1;

        switch (sqlite3_column_type (statement, 0))
        {
            case SQLITE_INTEGER: id = (int) (juce::uint32) (juce::uint64) sqlite3_column_int64 (statement, 0); break;
            case SQLITE_TEXT:    id = std::atoi ((const char*) sqlite3_column_text (statement, 0)); break;
            default:             break;
        }

        // As fetchRow: a row after which the statement cannot be reset is not handed out.
        if (! advanceAfterFetch (true))
            return;

        ids.push_back (id);
    }
}

// The reader sees the row in place, without the copy fetchRow makes. It runs under the SQLite
// lock, must not step or reset this statement, and must not keep the SQLiteColumns, whose values
// go with the next step. A row is counted once it has been read, even if moving on from it then
// fails.
int SQLiteStatement::forEachRow (const std::function<void (const SQLiteColumns&)>& reader)
{
    const SQLiteLock::ScopedLockType sl (getSQLiteLock());

    if (! executed)
        jassertfalse;

    int rows = 0;
    while (hasRow && statement != nullptr && sqlite3_data_count (statement) > 0)
    {
        reader (SQLiteColumns (statement));
        ++rows;

        if (! advanceAfterFetch (true))
            break;
    }
    return rows;
}

//==============================================================================
int SQLiteColumns::size() const noexcept
{
    return sqlite3_data_count (statement);
}

int SQLiteColumns::getType (int column) const noexcept
{
    // SQLite leaves the result for a column out of range undefined, so it is never asked; such a
    // column reads as NULL.
    if (column < 0 || column >= size())
        return SQLITE_NULL;
    return sqlite3_column_type (statement, column);
}

bool SQLiteColumns::isNull (int column) const noexcept
{
    return getType (column) == SQLITE_NULL;
}

// Converts as sqliteRowGetInt does: integers keep their low 32 bits, text is parsed for a leading
// number, and everything else, NULL included, gives -1.
int SQLiteColumns::getInt (int column) const noexcept
{
    if (column < 0 || column >= size())
        return -1;

    switch (sqlite3_column_type (statement, column))
    {
        case SQLITE_INTEGER: return (int) (juce::uint32) (juce::uint64) sqlite3_column_int64 (statement, column);
        case SQLITE_TEXT:    return std::atoi ((const char*) sqlite3_column_text (statement, column));
        default:             return -1;
    }
}

// Branches on the storage class and lets JUCE format the numbers, so the text matches what
// sqliteRowGetString makes of the same value in a fetched row. A NULL or a column out of range
// gives an empty string.
juce::String SQLiteColumns::getString (int column) const
{
    switch (getType (column))
    {
        case SQLITE_INTEGER: return juce::String ((juce::int64) sqlite3_column_int64 (statement, column));
        case SQLITE_FLOAT:   return juce::String (sqlite3_column_double (statement, column));
        case SQLITE_TEXT:
            return QLUTF8Text::toString ((const char*) sqlite3_column_text (statement, column), sqlite3_column_bytes (statement, column));
        case SQLITE_BLOB:
        {
            const void* data = sqlite3_column_blob (statement, column);
            return data != nullptr ? QLUTF8Text::toString ((const char*) data, sqlite3_column_bytes (statement, column))
                                   : juce::String();
        }
        default:
            return {};
    }
}

double SQLiteColumns::getNumber (int column) const
{
    switch (getType (column))
    {
        case SQLITE_INTEGER: return (double) sqlite3_column_int64 (statement, column);
        case SQLITE_FLOAT:   return sqlite3_column_double (statement, column);
        // Text is parsed for a leading number, so "2.5 kg" gives 2.5; a NULL becomes empty text
        // and so 0.0.
        default:             return getString (column).getDoubleValue();
    }
}

// Holding the lock over both calls keeps other threads off the statement between them, save during
// a busy pause. An empty row may mean a failure or simply no rows.
SQLiteRow SQLiteStatement::executeAndFetchRow()
{
    const SQLiteLock::ScopedLockType sl (getSQLiteLock());

    if (execute().isNotEmpty())
        return {};

    return fetchRow();
}

// Gives a null pointer when no row is waiting. The record is complete before the statement moves
// on, and is returned even if that step fails, unless it throws.
boost::shared_ptr<QLCFDictionary> SQLiteStatement::fetchRowAsDictionary()
{
    const SQLiteLock::ScopedLockType sl (getSQLiteLock());

    if (! executed)
        jassertfalse;

    if (! hasRow || statement == nullptr)
        return {};

    auto record = boost::make_shared<QLCFDictionary>();

    visitColumns (statement, [this, &record] (int i, auto value)
    {
        using Type = decltype (value);
        const auto key = columnName (statement, i);

        if constexpr (std::is_same_v<Type, juce::int64>)
            record->setInt64 (value, key);
        else if constexpr (std::is_same_v<Type, double>)
            record->setDouble (value, key);
        else if constexpr (std::is_same_v<Type, juce::String>)
            record->setString (value, key);
        else if constexpr (std::is_same_v<Type, BlobBytes>)
        {
            // An empty blob leaves its key out altogether, whereas a NULL is entered as a null.
            if (value.size > 0)
                record->setData (juce::MemoryBlock (value.data, (size_t) value.size), key);
        }
        else
            record->setNull (key);
    });

    advanceAfterFetch (false);
    return record;
}

juce::var SQLiteStatement::fetchRowAsVar()
{
    const SQLiteLock::ScopedLockType sl (getSQLiteLock());

    if (! executed)
        jassertfalse;

    if (! hasRow || statement == nullptr)
        return {};

    // With no columns in hand there is nothing to build; the statement still moves on and the
    // result is a void var.
    if (sqlite3_data_count (statement) <= 0)
    {
        advanceAfterFetch (false);
        return {};
    }

    // The var owns the object from here on, so it is freed even if a later step throws. When two
    // columns share a name, the later one's value replaces the earlier one's.
    auto* object = new juce::DynamicObject();
    juce::var result (object);

    visitColumns (statement, [this, object] (int i, auto value)
    {
        using Type = decltype (value);
        const juce::Identifier name (columnName (statement, i));

        if constexpr (std::is_same_v<Type, BlobBytes>)
        {
            if (value.size <= 0)
                return;

            // Bytes that are no clean text get no property at all, and neither does an empty blob;
            // a NULL gets one holding a void var.
            if (isCleanText (value))
                object->setProperty (name, QLUTF8Text::toString (static_cast<const char*> (value.data), value.size));
            else
                jassertfalse;
        }
        else if constexpr (std::is_same_v<Type, SQLiteNull>)
        {
            object->setProperty (name, juce::var());
        }
        else
        {
            object->setProperty (name, value);
        }
    });

    advanceAfterFetch (false);
    return result;
}

// Runs the statement for its effect and keeps no row to fetch. Unlike execute it does not reset
// first, and SQLite refuses to bind to a statement that has been stepped since its last reset, so
// after execute a call of reset has to come before this.
bool SQLiteStatement::run()
{
    const SQLiteLock::ScopedLockType sl (getSQLiteLock());

    if (statement == nullptr)
    {
        jassertfalse;
        values.clear();
        return false;
    }

    bindValues();
    return stepToTheEnd();
}

// Binds straight from the caller's values, sparing the copy into the map. The pointers must not be
// null and need to stay valid only for the call.
bool SQLiteStatement::runWith (const std::vector<const boost::any*>& valuesInOrder)
{
    const SQLiteLock::ScopedLockType sl (getSQLiteLock());
    jassert (values.empty());   // the values are these, not ones bound before
    values.clear();

    if (statement == nullptr)
    {
        jassertfalse;
        return false;
    }

    checkParameterCount (valuesInOrder.size());

    for (size_t i = 0; i < valuesInOrder.size(); ++i)
    {
        // A var goes as the value bind makes of it; every other value is bound where it lies.
        const auto* v = boost::any_cast<juce::var> (valuesInOrder[i]);
        boost::any form;
        // Positions count from 0 and parameters from 1, so the first value goes to ?1. A var
        // without an SQL form is passed on as it is, and bindOne turns it down.
        bindOne ((int) i + 1, v != nullptr && boundFormOf (*v, form) ? form : *valuesInOrder[i]);
    }

    return stepToTheEnd();
}

// Steps until SQLite answers with something other than busy or locked, then clears the bindings
// and the collected values whatever the outcome. The caller holds the SQLite lock and has checked
// that there is a statement.
bool SQLiteStatement::stepToTheEnd()
{
    auto& lock = getSQLiteLock();
    requireTriggers();

    int retries = 0;
    int rc = SQLITE_OK;
    LockWait wait (connection.get());

    for (;;)
    {
        rc = sqlite3_step (statement);

        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED || rc == lockedSharedCache)
        {
            // After a busy answer the statement may simply be stepped again, but a locked one has
            // to be reset first. A reset keeps the bindings, so the repeat runs with the same
            // values.
            if (rc != SQLITE_BUSY)
                sqlite3_reset (statement);

            bool lockedUp = false;

            {
                const SQLiteLock::ScopedReleaseAll unlock (lock);
                juce::Thread::sleep (busyPauseMs);

                // Judged while the lock is given up, so noteDamage takes it again for itself. The
                // flag carries the verdict out of the block, because the handle may be read only
                // once the lock is back.
                if (++retries > maxRunRepeats || wait.expired())
                {
                    jassertfalse;
                    logStatementLine ("SQLite Locked up");
                    lockedUp = true;
                    if (connection != nullptr)
                        connection->noteDamage (SQLITE_BUSY);
                }
            }

            if (statement == nullptr)
            {
                // Closed by another thread during the pause.
                values.clear();
                return false;
            }

            // Comes after the test for a closed connection, as the clean-up below the loop needs a
            // live statement. The result code is still the busy one, so the method returns false.
            if (lockedUp)
                break;

            continue;
        }

        if (rc == SQLITE_DONE)
        {
            // Makes the statement ready for the next run, whose values could not be bound
            // otherwise.
            sqlite3_reset (statement);
        }
        else if (rc == SQLITE_CONSTRAINT)
        {
            // Logged for every kind of constraint, as in step.
            logStatementLine ("Primary Key Violation");
            logStatementLine (sql);
            jassertfalse;
            sqlite3_reset (statement);
        }
        else if (rc == SQLITE_MISMATCH)
        {
            logStatementLine ("Attempted to insert wrong type");
            jassertfalse;
        }
        else
        {
            // A write the disk refused (a full disk) is counted, with its reason, as execute counts
            // it: the owner asks getWriteFailureCount and getLastWriteFailure.
            logStatementLine ("SQLITE Error:" + juce::String (rc));
            if (connection != nullptr)
                connection->noteDamage (rc);
            jassertfalse;
        }

        break;
    }

    // The next run starts with every parameter NULL, and SQLite lets go of its copies of large
    // texts and blobs.
    sqlite3_clear_bindings (statement);
    values.clear();

    if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE)
        return true;

    jassertfalse;
    return false;
}

// The map replaces whatever bind has collected. Its values skip the conversion bind makes for a
// var, so they must be of the types bindOne accepts.
bool SQLiteStatement::bindAllAndRun (const std::map<int, boost::any>& valuesToBind)
{
    hasRow = false;
    values = valuesToBind;
    return run();
}

// Puts the statement back to its start; the values bound in SQLite stay as they are.
void SQLiteStatement::reset()
{
    const SQLiteLock::ScopedLockType sl (getSQLiteLock());

    if (statement != nullptr)
        sqlite3_reset (statement);
}

int SQLiteStatement::getColumnCount()
{
    const SQLiteLock::ScopedLockType sl (getSQLiteLock());
    // Known as soon as the statement is prepared, unlike sqlite3_data_count, which needs a current
    // row.
    return statement != nullptr ? sqlite3_column_count (statement) : 0;
}

juce::String SQLiteStatement::getColumnName (int index)
{
    const SQLiteLock::ScopedLockType sl (getSQLiteLock());

    if (statement == nullptr)
        return {};

    return QLUTF8Text::toString (sqlite3_column_name (statement, index));
}

// Can be called repeatedly, since the handle is nulled once released. It drops the collected
// values too, but leaves the object registered with its connection.
void SQLiteStatement::finalize()
{
    const SQLiteLock::ScopedLockType sl (getSQLiteLock());

    if (statement != nullptr)
    {
        // The returned code is ignored because it only repeats a failure of the latest step.
        sqlite3_finalize (statement);
        statement = nullptr;
    }

    values.clear();
}

// With hasRow cleared and the handle null, later fetches return empty results, and step and run
// return false instead of reaching the closed connection.
void SQLiteStatement::releaseOnClose()
{
    finalize();
    hasRow = false;
}
