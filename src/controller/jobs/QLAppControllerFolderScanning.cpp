#include "controller/QLAppController.h"

#include "app/content/TrellisContent.h"
#include "app/preferences/QLApplication.h"
#include "database/controller/QLDatabaseController.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/displays/QLDialogPlacement.h"
#include "platform/owners/QLWindowOwner.h"
#include "scanning/background/QLAudioScannerComponent.h"
#include "scanning/background/QLAudioScannerThread.h"
#include "scanning/scanstate/QLBackgroundScanIndicator.h"
#include "scanning/scanstate/SubscriptionWatcher.h"
#include "widgets/components/popouts/QLGenericPopoutWindow.h"

/*
    The background scanning of watched folders: one scanner at most, for the open library's
    subscription. The watcher restarts it when the open library's entry gets a new folder and
    stops it when that entry goes; opening a library starts it after a short delay, closing one
    stops it.
*/

void QLAppController::installSubscriptionWatcher()
{
    subscriptionWatcher = std::make_unique<SubscriptionWatcher>();
    subscriptionWatcher->onFolderChanged = [this] (const juce::String& databaseName)
    {
        subscribeToFolderScanning (databaseName, false);
    };
    subscriptionWatcher->onSubscriptionRemoved = [this] { stopFolderScanner(); };
}

void QLAppController::attachScanIndicator()
{
    if (content == nullptr)
        return;

    // The content makes the indicator among its own children; the controller only answers its clicks.
    for (auto* child : content->getChildren())
        if (auto* indicator = dynamic_cast<QLBackgroundScanIndicator*> (child))
        {
            indicator->onReadyClicked = [this] { showSyncToDatabaseWindow(); };
            indicator->onWaitingClicked = [this] { subscribeToFolderScanning ({}, false); };
        }
}

void QLAppController::subscribeToFolderScanning (const juce::String& databaseName, bool delayedStart)
{
    auto app = QLApplication::getInstance();

    if (databaseName.isNotEmpty())
        folderScanDatabaseName = databaseName;
    else if (folderScanDatabaseName.isEmpty())
        folderScanDatabaseName = app->getDefaultDatabaseName();

    const auto name = folderScanDatabaseName;

    // The results shown belong to the scanner about to go.
    if (syncWindow != nullptr)
        syncWindow->setVisible (false);

    stopFolderScanner();

    const auto entry = app->extraPrefs.getOrCreateChildWithName ("subscribe", nullptr)
                           .getChildWithProperty ("source", name);

    if (! entry.isValid() || ! (bool) entry.getProperty ("valid", false))
        return;

    const juce::File folder (entry["folder"].toString());

    if (! folder.isDirectory() || currentDatabase == nullptr)
        return;

    // A crash on the last run may have come from a file the scanner read: the first scan of
    // this run is not started, and the user is told why.
    if (! folderScanCrashChecked)
    {
        folderScanCrashChecked = true;

        if (app->crashedOnLastRun)
        {
            QLAlertPresenter::showMessage ("Crash Warning",
                                           "As the application closed unexpectantly on last launch, background scanning is disabled.");
            return;
        }
    }

    startFolderScanner (currentDatabase, folder, delayedStart);
}

void QLAppController::startFolderScanner (SharedDatabase database, const juce::File& folder, bool delayedStart)
{
    if (database == nullptr)
    {
        jassertfalse;
        return;
    }

    stopFolderScanner();

    folderScanDatabase = database;
    QLAbstractScannerThread::setDatabaseController (database.get());

    auto orphans = database->getDistinctValues ("Pathname", {}, {});
    folderScanner = std::make_unique<QLAudioScannerThread> (database->getDatabaseUUID(), folder,
                                                            orphans != nullptr ? boost::make_shared<juce::StringArray> (*orphans)
                                                                               : boost::make_shared<juce::StringArray>());
    folderScanner->start (juce::RelativeTime::seconds (delayedStart ? 3.0 : 0.0));
}

void QLAppController::stopFolderScanner()
{
    // The scanner's destructor waits for its walk and every job and deletes the scan storage,
    // so the library pointer the jobs use may be cleared afterwards.
    folderScanner.reset();
    QLAbstractScannerThread::setDatabaseController (nullptr);
    folderScanDatabase = nullptr;
}

juce::DocumentWindow* QLAppController::getSyncWindow() const noexcept
{
    return syncWindow.get();
}

void QLAppController::showSyncToDatabaseWindow()
{
    if (folderScanner == nullptr)
        return;

    const auto tree = folderScanner->getFolderTree();
    const auto shown = QLAbstractScannerThread::skipSingleChildLevels (tree);

    if (! shown.isValid() || (shown["name"].toString().isEmpty() && shown.getNumChildren() == 0))
        return;

    if (syncPanel == nullptr)
    {
        syncPanel = std::make_unique<QLAudioScannerComponent>();
        syncPanel->setSize (800, 400);
        syncPanel->syncCallback = [this] (boost::shared_ptr<juce::StringArray> folders) { updateDatabaseFromScan (folders); };
        syncWindow = std::make_unique<QLGenericPopoutWindow> ([this] { syncWindow->setVisible (false); }, "Sync to Database",
                                                              syncPanel.get());
        // Results of one library are no use once another is selected.
        syncWindowConnection = databaseSelected.connect ([this] (QLDatabaseController*, DatabaseType)
        {
            if (syncWindow != nullptr)
                syncWindow->setVisible (false);
        });
        syncWindow->setSize (500, 200);
        QLDialogPlacement::centreOver (*syncWindow, QLDialogPlacement::dialogParent());

        // Kept above the main window, and minimised with it.
        if (content != nullptr)
            if (auto* mainWindow = content->getTopLevelComponent(); mainWindow != nullptr && mainWindow->isOnDesktop()
                                                                   && syncWindow->isOnDesktop())
                QLWindowOwner::setWindowOwner (*syncWindow, *mainWindow);
    }

    syncPanel->setTrees (tree, shown);
    syncWindow->setVisible (true);
    syncWindow->toFront (true);
}
