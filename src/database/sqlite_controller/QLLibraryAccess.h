#pragma once

#include "database/controller/QLDatabaseController.h"
#include "database/sqlite/QLSQLite.h"
#include "database/sqlite_controller/library_order/QLLibraryOrderCache.h"
#include "database/sqlite_controller/QLSQLiteController.h"

#include <boost/optional.hpp>

/** What the search, ordering and maintenance operations of the library controller need of the
    controller that owns the library connection. The operations themselves live in small classes
    (QLIdTables, QLCriteriaClauses, QLLibraryMaintenance, QLSearchQuery, QLResultOrdering) that
    the controller makes on demand around itself; they keep no state between calls except the
    process-wide name of the temporary record-id table.

    The base controller supplies the result list, the name lists (getColumnNames,
    getFacetTableNames), the full-text field list, the order-by-library switch and the sort
    directions; this interface adds what only the file-backed controller has. */
class QLLibraryAccess
{
public:
    virtual ~QLLibraryAccess() = default;

    virtual QLDatabaseController& getController() = 0;

    /** The library connection; empty while no library is open. */
    virtual QLDatabaseController::SharedDatabase getDatabase() = 0;

    /** The controller's re-entrant lock around a whole operation. */
    virtual juce::CriticalSection& getControllerLock() = 0;

    /** The word in front of every library table name ("Vorlan"). */
    virtual juce::String getTablePrefix() = 0;

    /** The names of the temporary tables of the library connection. */
    virtual juce::StringArray getTempTableNames() = 0;

    /** The columns of the full-text table as it stands. */
    virtual juce::StringArray getFullTextColumns() = 0;

    /** Removes artwork rows no record links. */
    virtual void removeOrphanArtwork() = 0;

    /** Tells the change log that every record went. */
    virtual void notifyLibraryCleared() = 0;

    /** Asks the multi-tag database for the ids that match a search request's multi-tag value;
        none when nobody answers. */
    virtual boost::optional<QLDatabaseController::SharedBits> lookupMultiTags (const juce::var& value) = 0;

    /** The controller's kept listing of the whole library in library order. */
    virtual QLLibraryOrderCache& getLibraryOrderCache() = 0;
    /** Starts reading that listing on the controller's reading connection, where it has one. */
    virtual void readLibraryOrderInBackground() = 0;
    /** The reads on the controller's reading connection, or null while it has none. */
    virtual QLBackgroundReads* getBackgroundReads() = 0;
};

/** Small SQL helpers shared by the library operations. */
namespace QLLibrarySQL
{
/** A name as a backtick-quoted identifier, inner backticks doubled. */
inline juce::String quoteName (const juce::String& name)
{
    return QLSQLiteController::quoteName (name);
}

/** Runs a prepared statement's first step; false (never an exception) when SQLite rejects it. */
inline bool executeStatement (SQLiteStatement& statement)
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

/** Appends column 0 of every remaining row, as ints; false when a later step fails (the ids
    read so far stay). */
inline bool appendIntColumn (SQLiteStatement& statement, std::vector<int>& ids)
{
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

/** True when the names contain the name, with or without regard to case. */
inline bool contains (const QLDatabaseController::SharedStrings& names, const juce::String& name, bool ignoreCase)
{
    return names != nullptr && names->contains (name, ignoreCase);
}
}
