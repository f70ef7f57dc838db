/*
 * Runs single statements on a library connection and turns errors and exceptions into a plain
 * failure result. Each of the three readers notes the connection's damage count before it starts
 * and compares it after the last row, so a read cut short by damage counts as failed. They differ
 * in where the values go: run keeps whole rows, while readIds and readTexts take the first column
 * straight into the caller's list.
 */
#include "database/sqlite_controller/queries/QLControllerQuery.h"

#include "database/sqlite/QLExceptions.h"
#include "database/sqlite/QLSQLite.h"
#include "platform/text/QLUTF8Text.h"

namespace
{
/** The statement with its binds at positions 1, 2, ..., taken to its first step; null when it
    does not prepare or the step fails. */
boost::shared_ptr<SQLiteStatement> executedStatement (QLSQLite& database, const juce::String& sql, const std::vector<boost::any>& binds)
{
    auto statement = database.prepare (sql);

    if (statement == nullptr)
        return {};

    // SQLite numbers its parameters from 1, the vector from 0.
    for (size_t i = 0; i < binds.size(); ++i)
        statement->bind ((int) i + 1, binds[i]);

    // execute gives an error text, so an empty one means success.
    return statement->execute().isEmpty() ? statement : nullptr;
}
}

QLControllerQuery QLControllerQuery::run (QLSQLite* database, const juce::String& sql,
                                          const std::vector<boost::any>& binds, int maxRows)
{
    QLControllerQuery result;

    if (database == nullptr || ! database->isOpen() || sql.isEmpty())
        return result;

    // Rows cut short by a damaged page are no result: the query fails, and the connection's
    // owner has told the user.
    const auto damageBefore = database->getDamageCount();

    try
    {
        auto statement = executedStatement (*database, sql, binds);

        if (statement == nullptr)
            return result;

        // Set before any row is read, so a statement that matches nothing is still ok, with no
        // rows.
        result.ok = true;

        // A maxRows of 0 still executes the statement but fetches nothing.
        while (maxRows < 0 || (int) result.rows.size() < maxRows)
        {
            auto row = statement->fetchRow();

            if (row.empty())
                break;

            result.rows.push_back (std::move (row));
        }

        if (database->getDamageCount() != damageBefore)
        {
            result.ok = false;
            result.rows.clear();
        }
    }
    catch (const std::exception& e)
    {
        // Rows read before the exception are dropped as well, so a caller never takes a partial
        // result for a whole one.
        juce::Logger::writeToLog ("SQLITE Error: " + QLUTF8Text::toString (e.what()));
        result.ok = false;
        result.rows.clear();
    }

    return result;
}

bool QLControllerQuery::readIds (QLSQLite* database, const juce::String& sql, std::vector<int>& ids)
{
    // Cleared before the checks, so ids from an earlier call cannot be mistaken for this one's
    // after a failure.
    ids.clear();

    if (database == nullptr || ! database->isOpen() || sql.isEmpty())
        return false;

    const auto damageBefore = database->getDamageCount();

    try
    {
        auto statement = database->prepare (sql);

        if (statement == nullptr || statement->execute().isNotEmpty())
            return false;

        statement->appendIntColumn (ids);
        if (database->getDamageCount() != damageBefore)
        {
            ids.clear();
            return false;
        }
        return true;
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog ("SQLITE Error: " + QLUTF8Text::toString (e.what()));
        ids.clear();
        return false;
    }
}

bool QLControllerQuery::readTexts (QLSQLite* database, const juce::String& sql, const std::vector<boost::any>& binds,
                                   juce::StringArray& texts)
{
    if (database == nullptr || ! database->isOpen() || sql.isEmpty())
        return false;

    const auto damageBefore = database->getDamageCount();
    // Collected apart from texts, so that a failure halfway leaves the caller's list untouched.
    juce::StringArray read;

    try
    {
        auto statement = executedStatement (*database, sql, binds);

        if (statement == nullptr)
            return false;

        statement->forEachRow ([&read] (const SQLiteColumns& row) { read.add (row.getString (0)); });

        if (database->getDamageCount() != damageBefore)
            return false;
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog ("SQLITE Error: " + QLUTF8Text::toString (e.what()));
        return false;
    }

    // An empty list takes over the whole array, which saves copying each string of a long list.
    if (texts.isEmpty())
        texts = std::move (read);
    else
        texts.addArray (read);

    return true;
}

// The shared empty row keeps the reference valid when there are no rows. Otherwise it points into
// this result and must not outlive it.
const SQLiteRow& QLControllerQuery::firstRow() const
{
    static const SQLiteRow none;
    return rows.empty() ? none : rows.front();
}

// The fallback is also what a failed query gives: with a fallback of 0, a failed count looks like
// a count of 0, so check ok where that matters.
int QLControllerQuery::firstInt (int fallback) const
{
    return rows.empty() || rows.front().empty() ? fallback : sqliteRowGetInt (rows.front(), 0);
}

juce::StringArray QLControllerQuery::columnTexts() const
{
    juce::StringArray texts;

    for (const auto& row : rows)
        texts.add (sqliteRowGetString (row, 0));

    return texts;
}
