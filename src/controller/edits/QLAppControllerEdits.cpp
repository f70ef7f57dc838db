#include "controller/QLAppController.h"

#include "app/results/QLListboxModel.h"
#include "app/content/TrellisContent.h"
#include "database/controller/QLDatabaseController.h"
#include "foundation/notifications/QLNotificationCenter.h"
#include "foundation/threads/QLFlexiProgressThread.h"
#include "foundation/threads/ThreadPriority.h"
#include "platform/displays/QLDialogPlacement.h"
#include "scripting/editor/AutomatorHolder.h"
#include "scripting/host/LuaWorkQueue.h"
#include "scripting/host/QLHQExecuteScript.h"
#include "widgets/lists/ListOrdering.h"

#include <boost/make_shared.hpp>

/*
    Edits over the selected records: one value into one field, the artwork cleared, a user's
    script run. Each goes through a Lua work queue (or the script job) whose hook
    processMetadata returns the changed fields, and each is one transaction of the results
    list model's undo manager.

    Texts the user typed never become Lua source. The field name and the value reach the hook
    as Lua strings set on the queue's state, so a column named `it's` or a value holding "]]"
    is plain data, and no text can run code in a state that has `io` and `os`.
*/

namespace
{
// The names under which the assign action hands its field and value to its hook.
const char* const editAssignFieldGlobal = "qlAssignField";
const char* const editAssignValueGlobal = "qlAssignValue";

juce::String makeAssignSnippet (bool clear)
{
    // The globals are copied into upvalues when the hook is defined, so later scripts of the
    // same state cannot change what this hook writes.
    return juce::String ("local field, value = ") + editAssignFieldGlobal + ", " + editAssignValueGlobal + " "
         + "processMetadata=function(fileMetadata) local changedMetadata={} "
         + (clear ? "changedMetadata[field]=ql.null " : "changedMetadata[field]=value ")
         + "return true,changedMetadata end";
}
}

boost::shared_ptr<juce::BigInteger> QLAppController::getSelectedRecIDs() const
{
    if (currentDatabase == nullptr || countSelectedRows() == 0)
        return {};

    auto ids = boost::make_shared<juce::BigInteger>();
    forEachSelectedRecID ([&ids] (int recID) { ids->setBit (recID); });
    return ids;
}

void QLAppController::assignMetadataToSelection (const juce::String& field, const juce::String& value)
{
    juce::Logger::writeToLog ("assignMetadata:" + field + " - " + value);

    if (userPermissions == nullptr)
        return;

    if (! userPermissions->checkPermission ("editRecords")
        && ! (field == "UserComments" && userPermissions->checkPermission ("userComments")))
        return;

    auto ids = getSelectedRecIDs();
    if (ids == nullptr || ids->isZero() || currentDatabase == nullptr || resultsListModel == nullptr || field.isEmpty())
        return;

    auto database = currentDatabase;
    double progress = 0.0;
    auto window = std::make_unique<juce::AlertWindow> (TRANS ("Changing Metadata"), juce::String(),
                                                       juce::MessageBoxIconType::NoIcon);
    // Made where its layout puts it, over the window it belongs to, when it shows.
    QLDialogPlacement::keepWhereLaidOut (*window, true);
    window->addProgressBarComponent (progress);
    window->setVisible (true);
    window->enterModalState (false);

    auto& undoManager = resultsListModel->getUndoManager();
    undoManager.beginNewTransaction ("Edit Field");

    {
        LuaWorkQueue queue (database.get(), {});
        queue.setStringGlobal (editAssignFieldGlobal, field);
        queue.setStringGlobal (editAssignValueGlobal, value);
        queue.runScript (makeAssignSnippet (value.isEmpty()));

        int n = 0;
        for (int id = ids->findNextSetBit (0); id >= 0; id = ids->findNextSetBit (id + 1))
        {
            queue.processRecord (id, &undoManager);
            ++n;
        }

        queue.finish();

        while (! queue.isFinished())
        {
            progress = n > 0 ? (double) queue.getProcessedCount() / n : 1.0;
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        }
    }

    window->exitModalState (0);
    window.reset();

    refreshFacetsAfterEdit ({ field });
    refreshAfterEdit (false);
}

void QLAppController::openLink (const juce::String& text)
{
    TrellisContent::openMetadataLink (text);
}

void QLAppController::clearArtworkOfSelection (QLFlexiProgressThread* thread)
{
    auto database = currentDatabase;
    jassert (database != nullptr);
    if (database == nullptr || resultsListModel == nullptr)
        return;

    auto& undoManager = resultsListModel->getUndoManager();
    undoManager.beginNewTransaction ("Clear Artwork");

    const auto rows = getSelectedRows();
    {
        LuaWorkQueue queue (database.get(), {});
        queue.runScript ("processMetadata=function(fileMetadata) local changedMetadata={}"
                         " changedMetadata.Picture = ql.null return true,changedMetadata end");

        const auto stopping = [thread] { return thread != nullptr && thread->threadShouldExit(); };

        for (int r = 0; r < rows.getNumRanges() && ! stopping(); ++r)
        {
            const auto range = rows.getRange (r);
            for (int row = range.getStart(); row < range.getEnd() && ! stopping(); ++row)
                if (const int recID = database->recIDAtIndex (row); recID > 0)
                    queue.processRecord (recID, &undoManager);
        }

        queue.finish();

        while (! queue.isFinished() && ! stopping())
            juce::Thread::sleep (200);
    }

    const auto refresh = [this]
    {
        if (resultsListModel != nullptr)
            resultsListModel->cancelPendingWork();
        if (content != nullptr)
            content->refreshResults();
        QLNotificationCenter::getInstance()->postNotification ("MetadataChange", nullptr, false);
    };

    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        refresh();
    }
    else
    {
        const juce::MessageManagerLock lock (thread);
        if (lock.lockWasGained())
            refresh();
    }
}

void QLAppController::clearArtworkFromSelected()
{
    if (currentDatabase == nullptr || countSelectedRows() == 0)
        return;

    QLFlexiProgressThread job (TRANS ("Clearing Artwork from Records"), true);
    job.body = [this] (QLFlexiProgressThread* thread) { clearArtworkOfSelection (thread); };
    job.runThread (juceThreadPriority (2));
}

void QLAppController::runScriptOnSelection (const juce::String& scriptName)
{
    const auto rows = getSelectedRows();
    if (currentDatabase == nullptr || rows.isEmpty() || resultsListModel == nullptr)
        return;

    auto database = currentDatabase;
    {
        QLHQExecuteScript job (database.get(), rows, &resultsListModel->getUndoManager());
        job.runScript (scriptName);
        job.runThread (juceThreadPriority (4));
    }

    database->removeOrphanTags (nullptr);
    resultsListModel->cancelPendingWork();

    if (content != nullptr)
    {
        content->refreshResults();

        if (auto* table = content->getResultsTable())
            table->setSelectedRows (rows, juce::sendNotification);
    }
}

void QLAppController::updateWorkflowFields()
{
    if (workflowPanel == nullptr || currentDatabase == nullptr)
        return;

    juce::StringArray names;
    if (const auto columns = currentDatabase->getTextColumnNames())
        names = *columns;

    names.removeString ("FilePath");
    names.removeString ("Pathname");

    juce::StringArray fields;
    if (const auto ordered = sortByFieldOrder (names))
        fields = *ordered;

    fields.addArray ({ "Temporary1", "Temporary2", "Temporary3", "Temporary4" });
    workflowPanel->setStringFields (fields);
}
