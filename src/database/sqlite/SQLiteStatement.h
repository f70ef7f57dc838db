#pragma once

#include "database/sqlite/SQLiteConnection.h"
#include "database/sqlite/SQLiteValues.h"

#include <boost/any.hpp>
#include <boost/shared_ptr.hpp>

#include <functional>
#include <map>
#include <vector>

struct sqlite3_stmt;
class QLCFDictionary;

/** The current result row of a statement, read column by column where SQLite holds it, without
    building an SQLiteRow: each read gives what the sqliteRow… helpers give for the element that
    fetchRow would have made. Handed out by SQLiteStatement::forEachRow and valid only during
    that call. */
class SQLiteColumns
{
public:
    int size() const noexcept;
    /** SQLite's storage class of the column (SQLITE_INTEGER … SQLITE_NULL); NULL out of range. */
    int getType (int column) const noexcept;
    bool isNull (int column) const noexcept;
    /** As sqliteRowGetInt: -1 out of range; an integer's low 32 bits; text read like atoi;
        anything else -1. */
    int getInt (int column) const noexcept;
    /** As sqliteRowGetString: a blob's bytes as UTF-8, numbers as decimal text, NULL empty. */
    juce::String getString (int column) const;
    /** A REAL or INTEGER column itself; anything else the number its text begins with (0 for NULL). */
    double getNumber (int column) const;

private:
    friend class SQLiteStatement;
    explicit SQLiteColumns (sqlite3_stmt* s) noexcept : statement (s) {}

    sqlite3_stmt* statement;
};

/** One prepared statement and the values to bind at its next execution.

    Values are collected in any order and with whatever type the caller holds; they are bound
    only when the statement is executed or run, and dropped once bound. Created by
    QLSQLite::prepare and held through boost::shared_ptr; one thread uses a statement at a time.
    Every operation but the bind family takes the SQLite lock. */
class SQLiteStatement
{
public:
    explicit SQLiteStatement (boost::shared_ptr<SQLiteConnection> connection);
    ~SQLiteStatement();

    /** Appends the text to the statement's SQL and prepares the whole text again.
        Throws the SQLite result code (an int) when the text does not prepare. */
    void appendSQL (const juce::String& text);
    void prepareStatement();

    /** Stores a value for the next execution. A juce::var is converted to its plain type and
        replaces what the index held; any other value is kept only if the index is still free. */
    void bind (int index, const boost::any& value);
    void bindInt (int index, int value)                                          { bind (index, value); }
    void bindUInt (int index, unsigned int value)                                { bind (index, value); }
    void bindDouble (int index, double value)                                    { bind (index, value); }
    void bindString (int index, const juce::String& value)                       { bind (index, value); }
    void bindVar (int index, const juce::var& value)                             { bind (index, value); }
    void bindMemoryBlock (int index, const boost::shared_ptr<juce::MemoryBlock>& value) { bind (index, value); }

    /** Binds the stored values and takes the first step; empty on success, else "sqlite error:0".
        Throws QLExceptions::UnknownError when SQLite reports an error or misuse. */
    juce::String execute();

    /** The current row, then advances; an empty row when there is none. */
    SQLiteRow fetchRow();
    /** Appends column 0 of the current and every later row as an int, as sqliteRowGetInt reads
        it from a fetched row, without building the rows: the fast path of long id lists. */
    void appendIntColumn (std::vector<int>& ids);
    /** Hands the current and every later row to the reader in turn, advancing as fetchRow
        does: the fast path of long result lists, which makes no SQLiteRow. A row is handed out
        before the statement moves on, so a reset failing after the last row is only logged.
        The number of rows read. */
    int forEachRow (const std::function<void (const SQLiteColumns&)>& reader);
    SQLiteRow executeAndFetchRow();
    boost::shared_ptr<QLCFDictionary> fetchRowAsDictionary();
    juce::var fetchRowAsVar();

    /** Binds the stored values and steps to completion, repeating a busy or locked step at
        most ten times with 5 ms pauses and within the connection's busy bound. True when the
        statement finished or yielded a row. */
    bool run();
    bool bindAllAndRun (const std::map<int, boost::any>& valuesToBind);
    /** As run, with these values (the first for parameter 1), bound where they lie instead of
        copied: a writer's row of many texts goes in without a copy of each. */
    bool runWith (const std::vector<const boost::any*>& valuesInOrder);

    /** One step, waiting out busy and locked results in short pauses with the SQLite lock given
        up, up to the connection's busy bound (QLSQLite::setBusyTimeout); a wait that reaches it
        fails the step (false, "SQLite Locked up" and SQLite's words in the log). */
    bool step();
    void reset();
    int getColumnCount();
    juce::String getColumnName (int index);
    void finalize();

    /** Lets this statement run while the connection's triggers are suspended, for the current
        suspension only (QLSQLite::suspendTriggers): for a statement whose triggers' work the
        caller does itself, that writes only tables without triggers, or that only reads. The
        caller runs it to its end or resets it before anything else runs. Does nothing when the
        triggers are on. */
    void letThroughSuspendedTriggers() noexcept;
    /** True when the statement writes nothing (SQLite's own judgement). */
    bool isReadOnly() const noexcept;
    /** How many values the statement's SQL takes (its highest parameter index); 0 when it did
        not prepare. */
    int getParameterCount() const noexcept;

    const juce::String& getSQL() const noexcept { return sql; }

    bool executed = false;
    bool hasRow = false;
    std::map<int, boost::any> values;

private:
    friend class QLSQLite;

    sqlite3* db() const noexcept;
    void bindValues();
    /** Logs (and asserts) a count of values other than the statement's parameters. */
    void checkParameterCount (size_t given);
    /** Steps the bound statement to its end (under the SQLite lock), as run describes. */
    bool stepToTheEnd();
    bool bindOne (int index, const boost::any& value);
    bool advanceAfterFetch (bool emptyRowOnResetError);
    void releaseOnClose();
    /** Switches suspended triggers back on unless this statement was let through. */
    void requireTriggers();

    juce::String sql;
    boost::shared_ptr<SQLiteConnection> connection;
    sqlite3_stmt* statement = nullptr;
    /** The suspension this statement was let through for; 0 for none. */
    unsigned int letThroughFor = 0;

    JUCE_DECLARE_NON_COPYABLE (SQLiteStatement)
};
