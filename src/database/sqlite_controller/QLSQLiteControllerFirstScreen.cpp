#include "database/sqlite_controller/QLSQLiteController.h"

#include "database/sqlite/QLSQLite.h"
#include "database/sqlite_controller/QLBackgroundReads.h"
#include "database/sqlite_controller/queries/QLControllerQuery.h"

#include <boost/make_shared.hpp>

// The whole-library listing in two parts: its first screen from a read that costs the same
// whatever the library holds, and the whole list on the reading connection. Both list the ids
// whereAll lists, in whereAll's order (ascending record id), so that the whole list begins with
// the first screen.

namespace
{
// Ids read per step of the whole list: a step holds the process-wide SQLite lock for a few
// milliseconds at most.
constexpr int wholeListStepRecords = 8192;
}

bool QLSQLiteController::whereAllFirst (int count)
{
    const juce::ScopedLock sl (controllerLock);

    // Narrowing within the results reads the temporary id table, which only the library's own
    // connection holds; a library in memory has no reading connection for the rest.
    if (searchWithinResults || database == nullptr || libraryFile == juce::File() || count < 1)
    {
        whereAll();
        return true;
    }

    showingPlaylist = false;
    const auto metadata = quoteName (tablePrefix + "metadata");
    std::vector<int> ids;

    if (! QLControllerQuery::readIds (database.get(), "SELECT `RecID` FROM " + metadata + " WHERE `RecID` > 0 ORDER BY `RecID` LIMIT "
                                                          + juce::String (count + 1), ids))
    {
        whereAll();
        return true;
    }

    const bool complete = (int) ids.size() <= count;
    ids.resize (juce::jmin (ids.size(), (size_t) count));
    results.swap (ids);
    postResultsChanged (true);
    return complete;
}

void QLSQLiteController::readAllRecIDsInBackground (std::function<void (SharedIds)> done)
{
    const juce::ScopedLock sl (controllerLock);
    auto* reads = getBackgroundReads();

    if (reads == nullptr)
    {
        QLDatabaseController::readAllRecIDsInBackground (std::move (done));
        return;
    }

    struct State
    {
        SharedIds ids = boost::make_shared<std::vector<int>>();
        bool failed = false;
    };

    auto state = std::make_shared<State>();
    const auto sql = "SELECT `RecID` FROM " + quoteName (tablePrefix + "metadata") + " WHERE `RecID` > ";
    const auto limit = " ORDER BY `RecID` LIMIT " + juce::String (wholeListStepRecords);

    reads->add ([state, sql, limit] (QLSQLite& connection)
    {
        const auto after = state->ids->empty() ? 0 : state->ids->back();
        std::vector<int> step;

        if (! QLControllerQuery::readIds (&connection, sql + juce::String (after) + limit, step))
        {
            state->failed = true;
            return false;
        }

        state->ids->insert (state->ids->end(), step.begin(), step.end());
        return (int) step.size() == wholeListStepRecords;
    },
    [state, done]
    {
        if (done != nullptr)
            done (state->failed ? SharedIds() : state->ids);
    });
}
