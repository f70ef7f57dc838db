#include "controller/QLAppController.h"

#include "app/content/TrellisContent.h"
#include "database/controller/QLDatabaseController.h"

#include <boost/make_shared.hpp>

#include <utility>

// Listing every record of the current library without holding up the window: its first
// screen goes in at once and paints; the whole list, read on the library's reading connection,
// follows and takes the first screen's place.

void QLAppController::showWholeLibrary()
{
    const auto reading = ++wholeLibraryReads;
    wholeLibraryPending = false;
    auto database = currentDatabase;

    if (database == nullptr)
        return;

    if (database->whereAllFirst (firstScreenRecords))
        return;

    wholeLibraryPending = true;
    const auto version = database->getResultsVersion();
    juce::WeakReference<QLAppController> self (this);
    boost::weak_ptr<QLDatabaseController> weakDatabase (database);

    // Read once the first screen has painted: its rows' reads would wait for the reading
    // connection's steps at the process's SQLite lock.
    auto read = [self, weakDatabase, reading, version]
    {
        auto* controller = self.get();
        const auto database = weakDatabase.lock();

        if (controller == nullptr || database == nullptr || controller->currentDatabase != database
            || controller->wholeLibraryReads != reading)
            return;

        if (database->getResultsVersion() != version)
        {
            controller->wholeLibraryPending = false;
            return;
        }

        database->readAllRecIDsInBackground ([self, weakDatabase, reading, version] (QLDatabaseController::SharedIds ids)
        {
            juce::MessageManager::callAsync ([self, weakDatabase, reading, version, ids]
            {
                auto* controller = self.get();
                const auto database = weakDatabase.lock();

                // Another listing, another library or none: the answer belongs to nothing shown.
                if (controller == nullptr || database == nullptr || controller->currentDatabase != database
                    || controller->wholeLibraryReads != reading)
                    return;

                controller->wholeLibraryPending = false;

                // A search (or any other list) since the first screen wins over the whole list.
                if (database->getResultsVersion() != version)
                    return;

                std::vector<int> whole;

                if (ids != nullptr)
                {
                    ids->swap (whole);
                }
                else
                {
                    // The reading connection failed: the library's own connection lists it, with
                    // the announcement that listing makes taken back, as the list is shown here.
                    database->whereAll();
                    database->cancelPendingUpdate();
                    whole = database->results;
                }

                controller->showWholeLibraryList (whole);
            });
        });
    };

    if (content != nullptr)
        content->afterResultsPainted (std::move (read));
    else
        read();
}

void QLAppController::completeWholeLibraryNow()
{
    ++wholeLibraryReads;

    if (! std::exchange (wholeLibraryPending, false) || currentDatabase == nullptr)
        return;

    // The listing's own announcement is taken back: the list only grows, as when it arrives.
    currentDatabase->whereAll();
    currentDatabase->cancelPendingUpdate();
    auto whole = currentDatabase->results;
    showWholeLibraryList (whole);
}

void QLAppController::showWholeLibraryList (std::vector<int>& ids)
{
    if (currentDatabase == nullptr)
        return;

    currentDatabase->results.swap (ids);

    if (content != nullptr)
    {
        if (content->isFilterBrowserShown())
            refreshFilterBrowser();
        refreshSidePanel();

        // The rows the first screen showed keep their places: the table only grows.
        content->refreshResults();
        showResultStatus();
    }

    if (commandManager != nullptr)
        commandManager->commandStatusChanged();
}
