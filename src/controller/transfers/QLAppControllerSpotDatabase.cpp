#include "controller/QLAppController.h"

#include "app/results/QLListboxModel.h"
#include "app/content/TrellisContent.h"
#include "database/controller/QLDatabaseController.h"
#include "database/sqlite_controller/QLSQLiteController.h"
#include "database/stores/QLDatabaseOptions.h"
#include "foundation/values/QLCFDictionary.h"
#include "mysql/handler/MySQLHandler.h"
#include "network/daemon/QLUserPerms.h"
#include "scanning/gateway/QLAudioScanner.h"
#include "spotting/spotlists/QLSpotItems.h"
#include "tags/filelookup/QLAutoLookup.h"

#include <boost/make_shared.hpp>

/*
    The spot list shown as a database. Showing it puts the in-memory "Spot DB" in place of the
    current library, which is kept aside (stashed) until the user toggles back or opens another
    database; the spot database is refilled from the content's spot-list tree at every showing
    and its records' edits are carried back into the items they were made from.
*/

namespace
{
void spotDatabaseAssertion (bool condition, const char* what, int line)
{
    if (! condition)
        juce::Logger::writeToLog (juce::String ("JUCE Assertion failure in QLAppControllerSpotDatabase.cpp:")
                                  + juce::String (line) + ": " + what);
}

QLAppController::DatabaseType spotDatabaseKind (const QLDatabaseController* database)
{
    return dynamic_cast<const MySQLHandler*> (database) != nullptr ? QLAppController::MySQLDatabase
                                                                   : QLAppController::SQLiteDatabase;
}
}

bool QLAppController::isSpotDatabaseActive() const
{
    return currentDatabase != nullptr && currentDatabase == spotDatabase;
}

void QLAppController::toggleSpotDatabase()
{
    stopPlayback();

    if (stashedDatabase != nullptr)
        restoreStashedDatabase();
    else
        showSpotDatabase();

    if (currentDatabase != nullptr)
        databaseSelected (currentDatabase.get(), spotDatabaseKind (currentDatabase.get()));

    if (commandManager != nullptr)
        commandManager->commandStatusChanged();
}

void QLAppController::showSpotDatabase()
{
    auto* spot = dynamic_cast<QLSQLiteController*> (spotDatabase.get());
    spotDatabaseAssertion (spot != nullptr, "the spot database is a SQLite controller", __LINE__);

    if (spot == nullptr)
        return;

    // Announced while it still holds the previous copy of the list; refilled just below.
    switchToSpotDatabase();

    spot->clearLibrary();
    spot->clear();

    if (databaseOptions != nullptr)
        databaseOptions->dropTables();

    // The folder the Spotting tab swaps in (the whole list when it names none).
    const auto tree = content != nullptr ? content->getSpotFolderToSwap() : juce::ValueTree();
    spotDatabaseAssertion (tree.isValid(), "the content has a spot-list tree", __LINE__);

    if (tree.isValid())
        addSpotTreeToDatabase (*spot, tree);

    if (resultsListModel != nullptr)
        resultsListModel->cancelPendingWork();

    if (content != nullptr)
    {
        content->refreshResults();
        content->clearFilters (true);
    }

    spot->whereAll();
    databaseReloaded (spot);
}

void QLAppController::switchToSpotDatabase()
{
    if (content != nullptr)
        content->clearFilters (true);

    // Without a library (or with the spot database already current) nothing is kept aside, so
    // the spot database stays current through further toggles until a database is opened.
    if (currentDatabase != spotDatabase)
        stashedDatabase = currentDatabase;

    attachDatabase (spotDatabase);

    // The spot list is the user's own: every right is granted while it shows.
    if (userPermissions != nullptr)
        userPermissions->restricted = false;

    databaseSelected (currentDatabase.get(), SQLiteDatabase);

    if (databaseOptions != nullptr && currentDatabase != nullptr)
        databaseOptions->createTables (currentDatabase->getDatabaseUUID());

    actionListenerCallback ("dbChanged");
}

void QLAppController::restoreStashedDatabase()
{
    if (stashedDatabase == nullptr)
        return;

    if (content != nullptr)
        content->clearFilters (true);

    auto restored = stashedDatabase;
    stashedDatabase = nullptr;
    attachDatabase (restored);

    const auto kind = spotDatabaseKind (restored.get());

    if (userPermissions != nullptr)
        userPermissions->restricted = kind == MySQLDatabase;

    databaseSelected (restored.get(), kind);

    if (databaseOptions != nullptr)
        databaseOptions->createTables (restored->getDatabaseUUID());

    actionListenerCallback ("dbChanged");
}

void QLAppController::addSpotTreeToDatabase (QLSQLiteController& spotDatabaseController, juce::ValueTree node)
{
    if (! node.hasType ("i"))
    {
        for (auto child : node)
            addSpotTreeToDatabase (spotDatabaseController, child);

        return;
    }

    const auto made = spotItemToMetadata (node);
    spotDatabaseAssertion (made != nullptr, "a spot item gives a record", __LINE__);

    if (made == nullptr)
        return;

    auto record = boost::make_shared<QLCFDictionary> (*made);
    record->setString (getNodeTitle (node), "SpottingFolderPath");

    const int recordId = spotDatabaseController.addRecord (record, false, 0, false);

    // The registry shares the list's own tree, so edits of the record reach the item.
    if (recordId > 0)
        spotDatabaseController.setTree (recordId, node);
}

boost::shared_ptr<QLCFDictionary> QLAppController::metadataForSpotItem (juce::ValueTree node)
{
    const auto umid = node["umid"].toString();
    const auto sourceFile = node["sourcefile"].toString();

    if (currentDatabase == nullptr || umid.isEmpty())
        return {};

    if (auto found = currentDatabase->getMetadataForUMID (umid))
        return found;

    const auto file = QLAutoLookup::locateFile (sourceFile);

    if (file == juce::File() || ! file.existsAsFile())
        return {};

    QLAudioScanner scanner (file);
    return scanner.getMetadata();
}
