#include "database/sqlite_controller/QLLibraryOrderCache.h"

#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteStatement.h"
#include "database/sqlite_controller/QLLibraryOrderTable.h"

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


/** The parts of a stamp: table prefix, change count, data version, schema version. */
juce::StringArray stampParts (const juce::String& stamp)
{
    auto parts = juce::StringArray::fromTokens (stamp, ":", "");

    while (parts.size() > 4)
    {
        parts.set (1, parts[0] + ":" + parts[1]);
        parts.remove (0);
    }

    return parts;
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

bool QLLibraryOrderCache::isDenseEnough (int lowest, int highest, size_t count)
{
    // The place of each id is looked up by index, so the ids must be dense enough for that.
    return lowest >= 0 && (size_t) highest <= 8 * count + 65536;
}

bool QLLibraryOrderCache::isValidFor (const QLDatabaseController::SharedDatabase& db, const juce::String& currentStamp) const
{
    return db != nullptr && currentStamp.isNotEmpty() && currentStamp == stamp && database.lock() == db;
}

void QLLibraryOrderCache::store (const QLDatabaseController::SharedDatabase& db, const juce::String& newStamp,
                                 std::vector<int> wholeLibrary)
{
    clear();

    if (db == nullptr || newStamp.isEmpty() || wholeLibrary.empty())
        return;

    const auto [lowest, highest] = std::minmax_element (wholeLibrary.begin(), wholeLibrary.end());

    if (! isDenseEnough (*lowest, *highest, wholeLibrary.size()))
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

    order = std::move (wholeLibrary);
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

//==================================================================================================
bool QLLibraryOrderCache::update (const QLDatabaseController::SharedDatabase& db, const juce::String& tablePrefix)
{
    const auto now = stampOf (db, tablePrefix);

    if (now.isEmpty())
    {
        clear();
        return false;
    }

    if (isValidFor (db, now))
        return true;

    // Inside a transaction the listing is neither read nor caught up: a rollback would take back
    // rows it then showed, and the change log with them. It stays stamped as it is.
    if (db->isInTransaction())
        return false;

    const auto current = stampParts (now);
    const auto kept = stampParts (stamp);
    const bool sameConnection = database.lock() == db && kept.size() == 4 && kept[0] == current[0];
    QLLibraryOrderTable table (*db, tablePrefix);

    if (checkedDatabase.lock() != db || checkedSchema != current[0] + ":" + current[3])
    {
        if (changes == nullptr)
            changes = std::make_shared<QLLibraryOrderTable::ChangeLog>();

        checkedUsable = table.ensure (changes);
        checkedDatabase = db;

        // Building the table changed the schema version; the check holds for the new one. A
        // library that cannot keep the table is not asked again until its schema changes.
        checkedSchema = current[0] + ":" + stampParts (stampOf (db, tablePrefix))[3];
    }

    if (! checkedUsable || now == unindexable)
    {
        clear();
        return false;
    }

    // Only this connection wrote since the listing was read: its change log names every record
    // that may have moved.
    if (sameConnection && changes != nullptr && kept[2] == current[2] && kept[3] == current[3])
    {
        std::vector<int> changed;

        if (changes->take (changed) && catchUp (table, changed))
        {
            stamp = stampOf (db, tablePrefix);
            return stamp.isNotEmpty();
        }
    }

    clear();
    std::vector<int> changed, whole;

    // The log is emptied first: what the read shows includes every change logged so far.
    if (changes != nullptr)
        changes->take (changed);

    // Ids too sparse for the listing's index are not looked at again until the file changes. The
    // ends of the id range cost two lookups; how many records lie between them shows only once
    // the order is read, which a library of dense ids needs anyway.
    int lowest = 0, highest = 0;

    if (! table.idRange (lowest, highest) || lowest < 0)
    {
        unindexable = stampOf (db, tablePrefix);
        return false;
    }

    // Room for every id of the range, so that the listing is never copied as it grows; pages a
    // sparser library leaves unused are never touched.
    whole.reserve ((size_t) juce::jmin ((juce::int64) highest - lowest + 1, (juce::int64) 1 << 26));

    if (! table.readOrder (whole))
        return false;

    if (whole.empty())
    {
        // An empty library keeps an empty listing: there is nothing to index.
        order.clear();
        rank.clear();
        stamp = stampOf (db, tablePrefix);
        database = db;
        return stamp.isNotEmpty();
    }

    if (! isDenseEnough (lowest, highest, whole.size()))
    {
        unindexable = stampOf (db, tablePrefix);
        return false;
    }

    store (db, stampOf (db, tablePrefix), std::move (whole));
    return isValidFor (db, stamp);
}

bool QLLibraryOrderCache::catchUp (QLLibraryOrderTable& table, const std::vector<int>& logged)
{
    if (logged.empty())
        return true;

    auto changed = logged;
    std::sort (changed.begin(), changed.end());
    changed.erase (std::unique (changed.begin(), changed.end()), changed.end());

    // Each moved record costs a binary search of single comparisons by SQLite; past a few hundred
    // records in a large library reading the whole order is quicker.
    if (changed.size() > juce::jmax ((size_t) 64, order.size() / 4096))
        return false;

    std::vector<int> moved;

    if (! table.orderOf (changed, moved))
        return false;

    std::vector<int> remaining;
    remaining.reserve (order.size());
    std::vector<bool> isChanged (order.size(), false);

    for (const auto id : changed)
        if (id >= 0 && (size_t) id < rank.size() && rank[(size_t) id] >= 0)
            isChanged[(size_t) rank[(size_t) id]] = true;

    for (size_t i = 0; i < order.size(); ++i)
        if (! isChanged[i])
            remaining.push_back (order[i]);

    // moved is in library order, so each one's place is at or after the place of the one before.
    std::vector<int> merged;
    merged.reserve (remaining.size() + moved.size());
    size_t next = 0;

    for (const auto id : moved)
    {
        size_t low = next, high = remaining.size();

        while (low < high)
        {
            const auto middle = low + (high - low) / 2;
            const int before = table.precedes (id, remaining[middle]);

            if (before < 0)
                return false;

            if (before == 1)
                high = middle;
            else
                low = middle + 1;
        }

        merged.insert (merged.end(), remaining.begin() + (std::ptrdiff_t) next, remaining.begin() + (std::ptrdiff_t) low);
        merged.push_back (id);
        next = low;
    }

    merged.insert (merged.end(), remaining.begin() + (std::ptrdiff_t) next, remaining.end());

    auto db = database.lock();
    const auto keptStamp = stamp;

    if (merged.empty())
    {
        order.clear();
        rank.clear();
        return true;
    }

    store (db, keptStamp, std::move (merged));
    return ! order.empty();
}
