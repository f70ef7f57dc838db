/*
 * Checks spelling over the selected rows, removes records from a playlist, fits column widths and
 * fills the spot tree. The spell check is a loop closed by callbacks: a worker kept in the tool
 * panels asks for record ids and texts, shows the row it has reached, and hands a correction to
 * applySpellCheckCorrection, which writes it through a Lua queue under the results list's undo
 * manager. When a check finishes, the list is refreshed from the message thread. Records sent to a
 * spot path are stored one by one as they join the tree.
 */
#include "controller/QLAppController.h"
#include "controller/edits/QLControllerToolPanels.h"

#include "app/results/QLListboxModel.h"
#include "app/content/TrellisContent.h"
#include "app/preferences/QLApplication.h"
#include "database/controller/QLDatabaseController.h"
#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "scripting/host/LuaWorkQueue.h"
#include "spotting/spotlists/QLSpotManager.h"
#include "spotting/spotlists/QLTreeBase.h"
#include "spotting/views/QLTreeView.h"
#include "tags/spellcheck/QLSpellCheckWorker.h"
#include "waveform/helpers/QLWindowBounds.h"
#include "widgets/components/popouts/QLGenericPopoutWindow.h"

#include <boost/make_shared.hpp>

/*
    The smaller commands on the results list: the spell check of a field of the selection in
    its tool window, removing the selection from the playlist shown, fitting the column widths
    to the current record.
*/

namespace
{
// Key in the `temp` tree for the row under check: showRow sets it, and both the end of a check and
// closing the window remove it.
const juce::Identifier listSpellcheckProperty ("spellcheck");

// Columns whose width does not follow from a text. The titles are compared exactly, including
// case.
bool listIsPictureColumn (const juce::String& name)
{
    return name == "Mark" || name == "Artwork" || name == "Waveform" || name == "Colour" || name == "Spectrogram";
}
}

QLControllerToolPanels& QLAppController::getToolPanels()
{
    // Made on first use, so code that only wants to know whether a job runs tests the pointer
    // instead of calling this.
    if (toolPanels == nullptr)
        toolPanels = std::make_shared<QLControllerToolPanels>();
    return *toolPanels;
}

void QLAppController::applySpellCheckCorrection (int recID, const juce::String& field, const juce::String& text)
{
    jassert (recID > 0 && field.isNotEmpty());
    auto database = currentDatabase;
    if (recID <= 0 || field.isEmpty() || database == nullptr || resultsListModel == nullptr)
        return;

    auto& undoManager = resultsListModel->getUndoManager();
    // Each correction opens its own transaction, so one Undo takes back one corrected field.
    undoManager.beginNewTransaction ("SpellCheck Field");

    LuaWorkQueue queue (database.get(), {});
    // Field and text are Lua strings, never part of the script's source.
    queue.setStringGlobal ("qlCorrectionField", field);
    queue.setStringGlobal ("qlCorrectionText", text);
    // The globals have to be set before this runs, because the script copies them into locals at
    // once and the hook keeps those. An empty text becomes ql.null, which clears the field instead
    // of storing an empty string.
    queue.runScript (juce::String ("local field, text = qlCorrectionField, qlCorrectionText ")
                     + "processMetadata=function(fileMetadata) local changedMetadata={} "
                     + (text.isEmpty() ? "changedMetadata[field]=ql.null " : "changedMetadata[field]=text ")
                     + "return true,changedMetadata end");
    queue.processRecord (recID, &undoManager);
    queue.finish();

    // Deleting the queue skips record packets still queued: wait for this one first.
    while (! queue.isFinished())
        juce::Thread::sleep (1);
}

void QLAppController::spellCheckSelection (const juce::Array<int>& rows, const juce::String& field)
{
    jassert (field.isNotEmpty());
    auto& panels = getToolPanels();

    // Worker and window are built together on the first call; later calls reuse both and only
    // start a new check with their own rows and field.
    if (panels.spellCheckWorker == nullptr)
    {
        auto worker = std::make_unique<QLSpellCheckWorker>();
        worker->setSize (100, 100);

        worker->recordForRow = [this] (int row)
        {
            return currentDatabase != nullptr ? currentDatabase->recIDAtIndex (row) : 0;
        };
        worker->fieldText = [this] (int recID, const juce::String& name) -> juce::String
        {
            return currentDatabase != nullptr ? currentDatabase->getFieldForRecID (recID, name) : juce::String ("ERROR");
        };
        worker->showRow = [this] (int row)
        {
            // Selecting a row here replaces the user's selection, which is why the check is given
            // its rows at the start and does not depend on the live selection.
            JUCE_ASSERT_MESSAGE_THREAD
            temp.setProperty (listSpellcheckProperty, row, nullptr);
            if (content != nullptr)
                if (auto* table = content->getResultsTable())
                {
                    table->selectRow (row);
                    table->scrollToEnsureRowIsOnscreen (row);
                }
        };
        worker->writeField = [this] (int recID, const juce::String& name, const juce::String& text)
        {
            applySpellCheckCorrection (recID, name, text);
        };
        // The worker may be gone by the time the posted message runs, so the callback keeps a
        // pointer that turns null with it; the controller is held weakly for the same reason.
        juce::Component::SafePointer<QLSpellCheckWorker> safeWorker (worker.get());
        worker->checkFinished = [this, safeWorker] (QLSpellCheckWorker*)
        {
            juce::WeakReference<QLAppController> self (this);
            // Posted instead of done in place: the refresh belongs on the message thread, and a
            // callback made on that thread has returned before the worker is started again, this
            // time with no rows and no field.
            juce::MessageManager::callAsync ([self, safeWorker]
            {
                if (self == nullptr)
                    return;
                self->temp.removeProperty (listSpellcheckProperty, nullptr);
                self->refreshAfterEdit (false);
                if (safeWorker != nullptr)
                    safeWorker->startCheck ({}, {});
            });
        };

        // The panel goes to the tool panels first; the window is then given a plain pointer to it,
        // so the panel has to stay there as long as the window shows it.
        panels.spellCheckWorker = std::move (worker);
        auto* window = new QLGenericPopoutWindow ([this]
        {
            juce::PopupMenu::dismissAllActiveMenus();
            temp.removeProperty (listSpellcheckProperty, nullptr);
            if (spellcheckWindow != nullptr)
                spellcheckWindow->setVisible (false);
        }, TRANS ("Quillon Spellcheck"), panels.spellCheckWorker.get());
        spellcheckWindow.reset (window);
        restoreWindowBounds (*window, "spellcheckWindow", 1000, 300);
    }

    spellcheckWindow->setVisible (true);
    spellcheckWindow->toFront (true);
    panels.spellCheckWorker->startCheck (rows, field);
}

// Returns whether the command applied here, not whether anything was removed: false without the
// permission or without a playlist on show, true once the question was put, even if the user
// cancels.
bool QLAppController::removeSelectionFromPlaylist()
{
    if (userPermissions == nullptr || ! userPermissions->checkPermission ("editPlaylists") || ! playlistPillActive())
        return false;

    const auto playlist = content->getSearchRequest().getProperty ("plleg", {});
    const auto name = playlist.getProperty ("name", {}).toString();

    if (! QLAlertPresenter::askOkCancel (TRANS ("Remove Items from Playlist"),
                                        TRANS ("This will remove the selected items from the playlist") + " " + name + " "
                                            + TRANS ("Are you sure you want to continue?")))
        return true;

    // Read after the question, so the records removed are those selected when the user answers.
    // The ids form a set: a record selected in two rows is handled once.
    auto ids = getSelectedRecIDs();
    if (ids != nullptr && ! ids->isZero() && currentDatabase != nullptr)
    {
        const int playlistID = currentDatabase->findPlaylist (name);
        jassert (playlistID > 0);

        if (playlistID > 0)
        {
            for (int id = ids->findNextSetBit (0); id >= 0; id = ids->findNextSetBit (id + 1))
                currentDatabase->removeRecordFromPlaylist (id, playlistID);

            // The same request runs again, once after all removals, so that the list shown matches
            // the playlist.
            runSearch (content->getSearchRequest(), juce::var());
        }
    }

    return true;
}

void QLAppController::matchColumnWidths()
{
    // The widths come from the loaded sound's metadata, so without it there is nothing to measure.
    if (currentDatabase == nullptr || content == nullptr || resultsListModel == nullptr || currentSound.metadata == nullptr)
        return;

    auto* table = content->getResultsTable();
    if (table == nullptr)
        return;

    const auto font = resultsListModel->getFont();
    const auto& metadata = *currentSound.metadata;
    auto& header = table->getHeader();

    // Both the count and the index lookup are limited to visible columns; mixing visible and total
    // indices would pick the wrong column.
    for (int i = 0; i < header.getNumColumns (true); ++i)
    {
        const int columnId = header.getColumnIdOfIndex (i, true);
        const auto name = header.getColumnName (columnId);

        if (listIsPictureColumn (name))
            continue;

        // A number that is zero leaves the column's width as it is.
        const auto type = metadata.getValueType (name);
        if ((type == QLCFDictionary::typeInteger || type == QLCFDictionary::typeFloat)
            && metadata.getDouble (name) == 0.0)
            continue;

        const auto text = metadata.getString (name);
        // 15 pixels of margin are added before clamping: a text 120 wide gives 135, an empty one
        // gives 15 and is raised to 20, and one 1200 wide stops at 1000.
        header.setColumnWidth (columnId, juce::jlimit (20, 1000, font.getStringWidth (text) + 15));
    }
}

void QLAppController::addRecordsToSpotPath (const juce::String& folderPath, boost::shared_ptr<QLCFArray> records)
{
    auto manager = QLSpotManager::getInstance();
    auto root = manager->getRoot();
    if (root == nullptr)
        return;

    // New folders each time; the manager's listener stores every folder and track as it is
    // added to the tree.
    auto folder = root->getNode();
    // Empty segments are skipped, so "Music//Rain/" makes Rain inside Music. An empty path makes
    // no folder, and the records go straight under the root. Each folder is attached before its
    // child is made, so a parent is stored ahead of what it holds.
    for (const auto& title : juce::StringArray::fromTokens (folderPath, "/", {}))
    {
        if (title.isEmpty())
            continue;

        juce::ValueTree child ("f");
        child.setProperty ("title", title, nullptr);
        child.setProperty ("xferpath", juce::String(), nullptr);
        folder.appendChild (child, nullptr);
        folder = child;
    }

    const int count = records != nullptr ? records->count() : 0;
    for (int i = 0; i < count; ++i)
    {
        // Entries that are not dictionaries are passed over while i still advances. In a new
        // folder, if entry 1 is skipped, entry 2 asks for position 2 with one child present and is
        // clamped to 1, so no gap arises.
        const auto value = records->getValueAt (i);
        if (value == nullptr || CFGetTypeID (value) != CFDictionaryGetTypeID())
            continue;

        // The array keeps its own reference to the value; the retain adds one for the wrapper made
        // here.
        auto record = boost::make_shared<QLCFDictionary> ((CFDictionaryRef) CFRetain (value));
        juce::ValueTree item ("i");
        item.setProperty ("title", record->getString ("Filename", "UNTITLED"), nullptr);
        item.setProperty ("sourcefile", record->getString ("FilePath"), nullptr);
        item.setProperty ("dbuuid", record->getString ("_DBName"), nullptr);
        item.setProperty ("dbrecid", record->getInt ("RecID"), nullptr);
        if (const auto umid = record->getString ("_UMID"); umid.isNotEmpty())
            item.setProperty ("umid", umid, nullptr);

        // Points are copied only when the record has them, under lower-case names: "InPoint"
        // becomes "inpoint". A missing point leaves no property, which differs from a point at 0.
        for (auto* key : { "InPoint", "OutPoint", "SyncPoint" })
            if (record->hasKey (key))
                item.setProperty (juce::Identifier (juce::String (key).toLowerCase()), record->getDouble (key), nullptr);
        if (record->hasKey ("Pitch"))
        {
            const double pitch = record->getDouble ("Pitch");
            // A pitch of 0 is stored as 1.0, and a record without a pitch gets no property.
            item.setProperty ("pitch", pitch == 0.0 ? 1.0 : pitch, nullptr);
        }

        // The asset comes first (it gives the item its mduuid); adding the item then stores its
        // track at its position.
        const int assetId = manager->addAssetFromDictionary (item, record);
        if (assetId == -1)
            juce::Logger::writeToLog ("An error occurred inserting the metadata");

        // An item the file cannot take is not added; the manager tells the user once.
        if (! manager->addStoredItem (folder, item, juce::jlimit (0, folder.getNumChildren(), i), assetId))
            break;
        // Numbered again after each insertion, not once at the end, so the items already added are
        // in order even when a later one breaks off the loop.
        for (int at = 0; at < folder.getNumChildren(); ++at)
        {
            QLTreeNode sibling (folder.getChild (at));
            manager->renumber (sibling);
        }
    }

    if (spotTreeView != nullptr)
        spotTreeView->refreshSelectedFolder();
}
