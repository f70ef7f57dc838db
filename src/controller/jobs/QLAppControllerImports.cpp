/*
 * Brings records and metadata into the open library from sound folders, text files, iTunes
 * libraries and the clipboard, and lists the libraries and folders a scan can work with. The scan
 * and import methods check their input, run a dialog object on the current database through
 * runScan, and then call refreshAfterImport so that the results show the change. The clipboard
 * path has no dialog: it edits the selected records one by one through undoable actions. They all
 * work on currentDatabase and return early when it is null, except the clipboard path, which still
 * refreshes.
 */
#include "controller/QLAppController.h"

#include "app/results/QLListboxModel.h"
#include "app/content/TrellisContent.h"
#include "app/preferences/QLApplication.h"
#include "database/controller/QLDatabaseController.h"
#include "database/library/ChangeMetadataAction.h"
#include "database/library/QLClipboardRemerge.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "foundation/stores/QLSaxParser.h"
#include "scanning/dialogs/QLFileScannerDialog.h"
#include "scanning/gateway/QLAudioScanner.h"
#include "scanning/itunes/QLITunesScannerDialog.h"
#include "scanning/text/QLImportTextDialog.h"
#include "scanning/text/QLRemergeTextDialog.h"
#include "widgets/pickers/QLPlaylistImportPicker.h"

#include <boost/make_shared.hpp>

namespace
{
bool qlImportLogScans()
{
    // Read afresh for each scan, so a changed preference counts from the next one; without a
    // stored value there is no logging.
    return (bool) QLApplication::getInstance()->valuePrefs.getProperty ("logScans", false);
}
}

//==============================================================================
void QLAppController::refreshAfterImport()
{
    // Cancelled ahead of the refresh, so that work queued for the old rows is not still waiting
    // when the new ones are listed.
    if (resultsListModel != nullptr)
        resultsListModel->cancelPendingWork();

    if (content != nullptr)
        content->refreshResults();
}

void QLAppController::scanSounds (const juce::StringArray& paths)
{
    // A missing permissions object refuses the scan just as a denied permission does.
    if (currentDatabase == nullptr || userPermissions == nullptr || ! userPermissions->checkPermission ("scanSounds"))
        return;

    // The RAM database holds one scan at a time: a new scan replaces its contents.
    if (currentDatabase == ramDatabase)
        currentDatabase->clearLibrary();

    setPlayerAttributes (playerAttributes());

    if (paths.isEmpty())
        return;

    std::vector<int> missing;
    {
        // The dialog lives only in this block. The record IDs are copied out, so the list of
        // missing files can be offered after the dialog is gone and the library is shown again.
        QLFileScannerDialog scanner (currentDatabase.get(), paths, qlImportLogScans());
        scanner.runScan();
        for (auto& record : scanner.getMissingFiles())
            missing.push_back (record.recID);
    }

    // The library has new records: it is listed whole, and the pills and the search box, which
    // described the search before, are emptied so that they say so.
    if (content != nullptr)
    {
        content->clearFilters (false);
        content->setSearchBoxText ({});
    }
    showWholeLibrary();

    refreshAfterImport();
    databaseReloaded (currentDatabase.get());

    // Records whose files are gone stay as they were: the user hears once how many there are.
    const auto count = (int) missing.size();
    offerRecordList (missing, TRANS ("Missing Files"),
                     juce::String (count) + " " + (count == 1 ? TRANS ("record of the scanned folders names a file that is")
                                                              : TRANS ("records of the scanned folders name files that are"))
                     + " " + TRANS ("no longer there; the import log (\"quillon import log.txt\" in the support folder) names them.")
                     + "\r\r" + TRANS ("Would you like to see a list of these records now?"),
                     "Missing Files");
}

void QLAppController::importText (const juce::File& textFile)
{
    setPlayerAttributes (playerAttributes());

    if (currentDatabase == nullptr || ! textFile.existsAsFile())
        return;

    QLImportTextDialog importer (currentDatabase.get(), textFile, qlImportLogScans());
    importer.runScan();
    // Runs whatever became of the scan, since one that ended early may already have added records.
    refreshAfterImport();
}

void QLAppController::remergeText (const juce::File& textFile)
{
    setPlayerAttributes (playerAttributes());

    if (currentDatabase == nullptr || ! textFile.existsAsFile())
        return;

    QLRemergeTextDialog remerger (currentDatabase.get(), textFile, qlImportLogScans());
    remerger.runScan();
    refreshAfterImport();
}

void QLAppController::importITunes (const juce::File& libraryFile)
{
    setPlayerAttributes (playerAttributes());

    if (currentDatabase == nullptr || ! libraryFile.existsAsFile())
        return;

    // Streamed, not read whole (a library may run to hundreds of megabytes): it must be a file
    // that ends, never a FIFO that holds the parser until someone writes.
    if (! QLAudioScanner::isRegularFile (libraryFile))
    {
        QLAlertPresenter::showMessage (TRANS ("Import iTunes"), TRANS ("This is not an iTunes library file:") + "\n" + libraryFile.getFullPathName());
        return;
    }

    // The parser stays alive to the end of the method because each playlist import below reads
    // from its database.
    QLSaxParser parser;
    parser.setInputFile (libraryFile);
    // A parse that does not succeed ends the import here, before any record of the open library is
    // touched.
    if (parser.getDatabase() == nullptr || ! parser.runThread())
        return;

    const auto playlists = parser.getPlaylists();
    // The entries keep the parser's playlist order, and the picker shares this same list, so a row
    // chosen there is an index into it here.
    auto entries = std::make_shared<std::vector<PlaylistPickerEntry>>();
    for (auto& playlist : *playlists)
        entries->push_back ({ playlist.playlistId, playlist.name, playlist.trackCount });

    if (entries->empty())
    {
        QLAlertPresenter::showMessage (TRANS ("Import iTunes"), TRANS ("The iTunes library holds no playlist to import:") + "\n"
                                                                + libraryFile.getFullPathName());
        return;
    }

    // The picker goes before the imports run, each with its own progress window.
    juce::SparseSet<int> chosen;
    {
        QLPlaylistImportPicker picker (entries);
        // Any result other than 1 counts as cancelling, and nothing is imported.
        if (runCommandWindow ({ picker, {}, {} }) != 1)
            return;
        chosen = picker.getSelection();
    }
    // The database is tested again before each playlist, as it may have been closed while the
    // previous import ran.
    for (int i = 0; i < chosen.size() && currentDatabase != nullptr; ++i)
    {
        // The selection is a set of row numbers, not a list of flags: with rows 0, 2 and 3 chosen,
        // its size is 3 and i = 1 yields entry 2.
        const auto& playlist = (*entries)[(size_t) chosen[i]];
        QLITunesScannerDialog importer (currentDatabase.get(), parser.getDatabase(), juce::String (playlist.playlistID),
                                        playlist.name, qlImportLogScans());
        importer.runScan();
    }
    refreshAfterImport();
}

void QLAppController::remergeClipboard()
{
    setPlayerAttributes (playerAttributes());

    auto* table = content != nullptr ? content->getResultsTable() : nullptr;
    const auto selection = table != nullptr ? table->getSelectedRows() : juce::SparseSet<int>();

    if (! selection.isEmpty() && currentDatabase != nullptr)
    {
        const auto map = QLClipboardRemerge::parseClipboard();

        if (map.empty())
        {
            QLAlertPresenter::showMessage (TRANS ("Missing Headers"), TRANS ("Your clipboard doesn't have proper headers in it"));
        }
        else
        {
            for (int i = 0; i < selection.size(); ++i)
            {
                const int recID = currentDatabase->recIDAtIndex (selection[i]);

                // A row without a valid record ID is skipped, and the rest of the selection still
                // gets its values.
                if (recID <= 0)
                    continue;

                auto record = currentDatabase->getMetadataForRecID (recID, false, true);
                const auto fileName = record != nullptr ? record->getString ("Filename") : juce::String();
                // Records are matched to clipboard rows by file name alone; one with no match
                // keeps its metadata and adds no undo step.
                auto values = QLClipboardRemerge::findValuesForFile (map, fileName);

                if (values == nullptr)
                    continue;

                // The old values hold exactly the keys the clipboard supplies, so an undo
                // restores those and touches nothing else.
                auto oldValues = boost::make_shared<QLCFDictionary>();
                // If the clipboard supplies Description and Notes, and the record has the
                // Description "Door" but no Notes, the old values become "Door" and an empty
                // string. Without the empty entry, an undo would have nothing to put in place of
                // the new Notes.
                for (auto& key : values->getAllKeys())
                {
                    if (auto value = record != nullptr ? record->getValue (key) : nullptr)
                        oldValues->setValue (value, key);
                    else
                        oldValues->setString ({}, key);
                }

                auto* undo = resultsListModel != nullptr ? &resultsListModel->getUndoManager() : nullptr;
                auto action = std::make_unique<ChangeMetadataAction> (recID, oldValues, values, currentDatabase.get());

                if (undo != nullptr)
                {
                    // A new transaction for each record makes each its own undo step: after three
                    // changed records, one undo takes back only the last.
                    undo->beginNewTransaction();
                    // The undo manager takes ownership of the action, hence the release; in the
                    // other branch the unique_ptr deletes it after it has run, and the change
                    // cannot be undone.
                    undo->perform (action.release());
                }
                else
                {
                    action->perform();
                }
            }
        }
    }

    refreshAfterImport();
}

// Gives null, never an empty list, when no library qualifies, so callers need only test the
// pointer.
std::shared_ptr<juce::StringArray> QLAppController::getScanTargetDatabases()
{
    auto targets = std::make_shared<juce::StringArray>();

    if (databaseNames != nullptr)
    {
        for (auto& name : *databaseNames)
        {
            // The scratch database is no place to keep a scan; a server library needs the
            // scan right in its own permission entry unless the user is unrestricted.
            if (name == "RAM DB")
                continue;

            const bool server = isServerDatabaseName (name);
            // With a permissions object, its entry for that name decides, for local and server
            // libraries alike. Without one, local libraries are allowed and server libraries are
            // refused.
            const bool allowed = userPermissions != nullptr ? userPermissions->checkField ("scanSounds", name) : ! server;

            if (allowed)
                targets->add (name);
        }
    }

    return targets->isEmpty() ? nullptr : targets;
}

// The result is null when no library is open, so it must be tested before it is read.
boost::shared_ptr<juce::StringArray> QLAppController::getDatabaseFolders()
{
    if (currentDatabase == nullptr)
        return {};

    return currentDatabase->getDistinctValues ("Pathname", {}, {});
}
