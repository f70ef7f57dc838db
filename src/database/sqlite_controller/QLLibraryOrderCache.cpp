#include "database/sqlite_controller/QLLibraryOrderCache.h"

#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteStatement.h"

#include <sqlite3.h>

#include <algorithm>

namespace
{
juce::String pragmaValue (QLSQLite& db, const char* pragma)
{
    auto statement = db.prepare (juce::String ("PRAGMA ") + pragma);

    if (statement == nullptr || ! statement->execute().isEmpty())
        return {};

    const auto row = statement->fetchRow();
    return row.empty() ? juce::String() : juce::String (sqliteRowGetInt (row, 0));
}
}

juce::String QLLibraryOrderCache::stampOf (const QLDatabaseController::SharedDatabase& db, const juce::String& tablePrefix)
{
    if (db == nullptr || db->getHandle() == nullptr)
        return {};

    const auto dataVersion = pragmaValue (*db, "data_version");
    const auto schemaVersion = pragmaValue (*db, "schema_version");

    if (dataVersion.isEmpty() || schemaVersion.isEmpty())
        return {};

    return tablePrefix + ":" + juce::String ((juce::int64) sqlite3_total_changes64 (db->getHandle())) + ":" + dataVersion + ":" + schemaVersion;
}

bool QLLibraryOrderCache::isValidFor (const QLDatabaseController::SharedDatabase& db, const juce::String& currentStamp) const
{
    return db != nullptr && currentStamp.isNotEmpty() && currentStamp == stamp && database.lock() == db;
}

void QLLibraryOrderCache::store (const QLDatabaseController::SharedDatabase& db, const juce::String& newStamp,
                                 const std::vector<int>& wholeLibrary)
{
    clear();

    if (db == nullptr || newStamp.isEmpty() || wholeLibrary.empty())
        return;

    const auto [lowest, highest] = std::minmax_element (wholeLibrary.begin(), wholeLibrary.end());

    // The place of each id is looked up by index, so the ids must be dense enough for that.
    if (*lowest < 0 || (size_t) *highest > 8 * wholeLibrary.size() + 65536)
        return;

    rank.assign ((size_t) *highest + 1, -1);

    for (size_t i = 0; i < wholeLibrary.size(); ++i)
    {
        // A listing holds each record once; one that does not is no order to keep.
        if (rank[(size_t) wholeLibrary[i]] >= 0)
        {
            clear();
            return;
        }

        rank[(size_t) wholeLibrary[i]] = (int) i;
    }

    order = wholeLibrary;
    stamp = newStamp;
    database = db;
}

void QLLibraryOrderCache::clear()
{
    database.reset();
    stamp = {};
    order.clear();
    rank.clear();
}

void QLLibraryOrderCache::orderIDs (std::vector<int>& ids) const
{
    std::vector<int> places;
    places.reserve (ids.size());

    for (const auto id : ids)
        if (id >= 0 && (size_t) id < rank.size() && rank[(size_t) id] >= 0)
            places.push_back (rank[(size_t) id]);

    ids.clear();

    if (places.size() * 16 >= order.size())
    {
        // Many ids: one pass over the whole order is cheaper than sorting them.
        std::vector<bool> marked (order.size(), false);

        for (const auto place : places)
            marked[(size_t) place] = true;

        for (size_t i = 0; i < order.size(); ++i)
            if (marked[i])
                ids.push_back (order[i]);
    }
    else
    {
        std::sort (places.begin(), places.end());
        places.erase (std::unique (places.begin(), places.end()), places.end());

        for (const auto place : places)
            ids.push_back (order[(size_t) place]);
    }
}
