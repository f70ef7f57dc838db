/*
 * Queues slow library reads on a separate reading connection and passes each result to a callback.
 * A read is made of a step, which returns true while work remains and false when it has finished
 * or failed, and a completion that reports what was gathered. The two share their state through a
 * shared pointer and capture no controller, so neither depends on controllerLock. Without a
 * database or library file, the value and count reads fall back to the base class. The library
 * order is read into its own cache, which can also be asked whether a read is running.
 */
#include "database/sqlite_controller/QLSQLiteController.h"

#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteStatement.h"
#include "database/sqlite_controller/QLBackgroundReads.h"
#include "database/sqlite_controller/library_order/QLLibraryOrderCache.h"

#include <boost/make_shared.hpp>

// Reads of what grows with the library (the folder list, the record count) on the reading
// connection of QLBackgroundReads, in steps short enough for the message thread to wait for.

namespace
{
// Records read per step of a distinct-value read.
constexpr int distinctValuesStepRecords = 8192;

/** The statement's first column of every row, as text; false when it fails. */
bool backgroundColumnTexts (QLSQLite& connection, const juce::String& sql, juce::StringArray& texts)
{
    auto statement = connection.prepare (sql);

    if (statement == nullptr || statement->execute().isNotEmpty())
        return false;

    for (auto row = statement->fetchRow(); ! row.empty(); row = statement->fetchRow())
        texts.add (sqliteRowGetString (row, 0));

    return true;
}

/** The first row of the statement with ?1 bound to the value; empty when it fails or has none. */
SQLiteRow backgroundFirstRow (QLSQLite& connection, const juce::String& sql, juce::int64 value)
{
    auto statement = connection.prepare (sql);

    if (statement == nullptr)
        return {};

    if (sql.contains ("?1"))
        statement->bind (1, value);

    if (statement->execute().isNotEmpty())
        return {};

    return statement->fetchRow();
}

// A row that is too short, such as the empty one from a failed query, reads as 0. The pointer form
// of any_cast gives null on another type instead of throwing, and the value is then read as an
// int.
juce::int64 backgroundRowInt64 (const SQLiteRow& row, int column = 0)
{
    if ((int) row.size() <= column)
        return 0;

    if (const auto* i = boost::any_cast<juce::int64> (&row[(size_t) column]))
        return *i;

    return sqliteRowGetInt (row, column);
}
}

// Creates the reader on first use and keeps ownership of it, so callers must not delete the
// pointer. Null means there is no open database or no library file to read from.
QLBackgroundReads* QLSQLiteController::getBackgroundReads()
{
    const juce::ScopedLock sl (controllerLock);

    if (database == nullptr || libraryFile == juce::File())
        return nullptr;

    if (backgroundReads == nullptr)
        backgroundReads = std::make_unique<QLBackgroundReads> (libraryFile);

    return backgroundReads.get();
}

// Collects the distinct values of one column, either from its facet table in a single step or from
// the metadata in ranges of records. The callback gets null when there are no values, which is
// also how a failed read appears.
void QLSQLiteController::readDistinctValuesInBackground (const juce::String& field, std::function<void (SharedStrings)> done)
{
    const juce::ScopedLock sl (controllerLock);
    auto* reads = field.isNotEmpty() ? getBackgroundReads() : nullptr;

    if (reads == nullptr)
    {
        QLDatabaseController::readDistinctValuesInBackground (field, std::move (done));
        return;
    }

    const auto column = findColumn (field);

    if (column.isEmpty())
    {
        if (done != nullptr)
            done ({});
        return;
    }

    // Carries progress from one step to the next: records up to and including `after` are done,
    // and `last` is the highest record ID when the read began.
    struct State
    {
        juce::StringArray values;
        juce::int64 after = 0, last = 0;
        int stage = 0;
    };

    auto state = std::make_shared<State>();
    const auto metadata = quoteName (tablePrefix + "metadata");
    const auto quoted = quoteName (column);
    QLBackgroundReads::Step step;

    if (const auto facet = findFacet (column); facet.isNotEmpty())
    {
        // A facet table holds each value once: one short read.
        const auto sql = "select " + quoted + " from " + quoteName (tablePrefix + "rdb_" + facet) + " order by " + quoted;
        step = [state, sql] (QLSQLite& connection)
        {
            backgroundColumnTexts (connection, sql, state->values);
            return false;
        };
    }
    else
    {
        // The values of a few thousand records at a time go into a scratch table that keeps each
        // once, in the column's own order; the last step lists it. Every step's statements end
        // within the step.
        const juce::String scratch ("temp.`ql_background_distinct`");
        // Starting one below the smallest ID lets the exclusive test `recid` > ?1 include the
        // first record. On an empty table the range is -1 to 0, so one pass inserts nothing and
        // the listing follows.
        const auto rangeSQL = "SELECT ifnull((SELECT min(`recid`) FROM " + metadata + "), 0) - 1, ifnull((SELECT max(`recid`) FROM " + metadata + "), 0)";
        // Finds the ID of the 8192nd record after the given one. Counting records rather than IDs
        // keeps every step full even where deletions have left gaps.
        const auto endSQL = "SELECT `recid` FROM " + metadata + " WHERE `recid` > ?1 ORDER BY `recid` LIMIT 1 OFFSET "
                          + juce::String (distinctValuesStepRecords - 1);
        const auto insertSQL = "INSERT OR IGNORE INTO " + scratch + " SELECT " + quoted + " FROM " + metadata
                             + " WHERE `recid` > ?1 AND `recid` <= ?2";
        // UNIQUE alone does not fold NULLs, since SQLite lets a unique column hold several, so
        // DISTINCT reduces them to one.
        const auto listSQL = "SELECT DISTINCT `value` FROM " + scratch + " ORDER BY `value`";

        step = [state, scratch, rangeSQL, endSQL, insertSQL, listSQL] (QLSQLite& connection)
        {
            if (state->stage == 0)
            {
                state->stage = 1;

                // A read that fails part way leaves its scratch table behind, so any old one is
                // dropped before a new one is made.
                if (connection.execute ("DROP TABLE IF EXISTS " + scratch) != 0
                    || connection.execute ("CREATE TABLE " + scratch + " (`value` UNIQUE)") != 0)
                    return false;

                auto range = connection.prepare (rangeSQL);

                if (range == nullptr || range->execute().isNotEmpty())
                    return false;

                const auto row = range->fetchRow();

                if (row.size() < 2)
                    return false;

                state->after = backgroundRowInt64 (row, 0);
                state->last = backgroundRowInt64 (row, 1);
                return true;
            }

            // With record IDs 1 to 20000, `after` starts at 0 and the steps end at 8192, 16384 and
            // 20000. The third finds no 8192nd record and so takes `last`. Records added beyond
            // `last` during the read are left out.
            if (state->after < state->last)
            {
                const auto endRow = backgroundFirstRow (connection, endSQL, state->after);
                const auto end = endRow.empty() ? state->last : juce::jmin (state->last, backgroundRowInt64 (endRow));
                auto insert = connection.prepare (insertSQL);

                if (insert == nullptr)
                    return false;

                insert->bind (1, state->after);
                insert->bind (2, end);

                if (! insert->run())
                    return false;

                // Moves on only after the insert has succeeded. As the range excludes its start
                // and includes its end, no record is read twice or skipped between steps.
                state->after = end;
                return true;
            }

            backgroundColumnTexts (connection, listSQL, state->values);
            connection.execute ("DROP TABLE IF EXISTS " + scratch);
            return false;
        };
    }

    // The completion shares the state with the step, so it sees the values wherever the step
    // stopped.
    reads->add (std::move (step), [state, done]
    {
        if (done != nullptr)
            done (state->values.isEmpty() ? SharedStrings() : boost::make_shared<juce::StringArray> (state->values));
    });
}

void QLSQLiteController::readTotalRecordCountInBackground (std::function<void (int)> done)
{
    const juce::ScopedLock sl (controllerLock);
    auto* reads = getBackgroundReads();

    if (reads == nullptr)
    {
        QLDatabaseController::readTotalRecordCountInBackground (std::move (done));
        return;
    }

    // Starts at 0, and a failed query also reads as 0, so the callback cannot tell a failure from
    // an empty library.
    auto count = std::make_shared<int> (0);
    const auto sql = withPrefix ("SELECT count(*) as count from `#metadata`");

    reads->add ([count, sql] (QLSQLite& connection)
    {
        *count = (int) backgroundRowInt64 (backgroundFirstRow (connection, sql, 0));
        return false;
    },
    [count, done]
    {
        if (done != nullptr)
            done (*count);
    });
}

// The cache is created even when no reader is available; in that case this call starts no read.
void QLSQLiteController::readLibraryOrderInBackground()
{
    const juce::ScopedLock sl (controllerLock);

    if (libraryOrderCache == nullptr)
        libraryOrderCache = std::make_shared<QLLibraryOrderCache>();

    if (auto* reads = getBackgroundReads())
        libraryOrderCache->readInBackground (database, tablePrefix, *reads);
}

bool QLSQLiteController::isReadingLibraryOrder()
{
    const juce::ScopedLock sl (controllerLock);
    return libraryOrderCache != nullptr && libraryOrderCache->isReadingInBackground (database);
}

// Without a cache no read can be pending, so the callback runs at once, inside this call and with
// controllerLock still held.
void QLSQLiteController::whenLibraryOrderRead (std::function<void()> done)
{
    const juce::ScopedLock sl (controllerLock);

    if (libraryOrderCache != nullptr)
        libraryOrderCache->whenReadEnds (database, std::move (done));
    else if (done != nullptr)
        done();
}
