// Adding library records to a spot list, and the transfer-and-spot of the view's selection.
#include "spotting/views/QLTreeView.h"

#include "app/preferences/QLApplication.h"
#include "foundation/notifications/QLNotificationCenter.h"
#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDictionary.h"
#include "network/metrics/QLMetrics.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "platform/text/QLUTF8Text.h"
#include "spotting/connectors/QLDAWSpot.h"
#include "spotting/views/QLDBTreeItem.h"
#include "spotting/spotlists/QLSpotManager.h"
#include "spotting/spotlists/QLTreeBase.h"

#include <boost/make_shared.hpp>

namespace
{
void logAddAssertion (int line, const char* what)
{
    juce::Logger::writeToLog ("JUCE Assertion failure in QLSpotListAdding.cpp:" + juce::String (line) + ": " + what);
}

// Returns the child of the folder that already holds this umid, region and pitch, or an invalid
// tree. Records without a umid, and calls without a spot manager, find no duplicate and so are
// added anew each time.
juce::ValueTree findDuplicate (const juce::ValueTree& folder, const juce::String& umid, double in, double out, double pitch)
{
    auto* manager = QLSpotManager::getInstanceWithoutCreating();
    if (umid.isEmpty() || manager == nullptr)
        return {};

    const int position = manager->findDuplicateTrack ((int) folder.getProperty ("recid", -1), umid, in, out, pitch);
    if (position < 0)
        return {};

    const auto atPosition = folder.getChild (position);
    if (! atPosition.isValid())
        return {};
    // The position is the manager's, so the child found there is taken only when its umid agrees.
    // If the manager says 3 but child 3 carries another umid, the children are searched in order
    // instead.
    if (atPosition["umid"].toString() == umid)
        return atPosition;

    for (const auto& child : folder)
        if (child["umid"].toString() == umid)
            return child;
    return {};
}

/** Runs the message loop a little so that the window stays responsive between rows. */
void breathe()
{
    // The dispatch loop may be run on the message thread alone; on other threads this returns at
    // once. On the message thread a call takes about 100 ms.
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
}
}

// Three results are possible: a valid tree with added true is a new item, a valid tree with added
// false is a duplicate that was found, and an invalid tree means that the record was refused.
juce::ValueTree addSpotItemFromMetadata (boost::shared_ptr<QLCFDictionary> record, juce::ValueTree folder, int index, bool& added)
{
    added = false;
    if (! folder.isValid() || record == nullptr)
    {
        logAddAssertion (__LINE__, "a record goes into a valid folder");
        return {};
    }

    const auto umid = record->getString ("_UMID");
    const double in = record->getDouble ("InPoint", 0.0);
    const double out = record->getDouble ("OutPoint", 0.0);
    double pitch = record->hasKey ("Pitch") ? record->getDouble ("Pitch", 1.0) : 1.0;

    // A pitch of 0 (or below) would play at ratio 0: the caller's error is logged and the
    // sound keeps its own speed.
    if (pitch <= 0.0)
    {
        logAddAssertion (__LINE__, "a record's pitch is above 0");
        pitch = 1.0;
    }

    // The search runs after the pitch repair, so a record with pitch 0 is compared as 1.0 and can
    // match an item already stored at 1.0.
    if (auto duplicate = findDuplicate (folder, umid, in, out, pitch); duplicate.isValid())
    {
        // The same sound and region again: it is to be transferred again, not added twice.
        duplicate.setProperty ("flag", false, nullptr);
        if (auto* manager = QLSpotManager::getInstanceWithoutCreating())
            manager->setTransferred (duplicate);
        QLNotificationCenter::getInstance()->postNotification ("DuplicateTag", boost::make_shared<QLCFDictionary>(), false);
        return duplicate;
    }

    QLSpotItem item (record->getString ("Filename"));
    item.setSourceFile (record->getString ("FilePath"));
    item.setDbUuid (record->getString ("_XferDBUUID"));
    item.setDbRecId (record->getInt ("RecID", 0));
    item.setUmid (umid);
    item.setInPoint (in);
    item.setOutPoint (out);
    item.setPitch (pitch);
    item.setSpotDictionary (record);

    // A ValueTree is a counted handle on shared data, so the node outlives the local item it comes
    // from.
    auto tree = item.getNode();
    if (auto* manager = QLSpotManager::getInstanceWithoutCreating())
    {
        const int asset = manager->addAsset (item, record);
        if (asset <= 0)
            logAddAssertion (__LINE__, "the record's asset was stored");
        if (! manager->addStoredItem (folder, tree, index, asset))
            return {};
    }
    else
    {
        folder.addChild (tree, index, nullptr);
    }
    added = true;

    if (auto* metrics = QLMetrics::getInstance())
        metrics->logTag (item.getSourceFile());
    return tree;
}

void QLTreeView::addSpotItemsFromMetadata (juce::TableListBox& results)
{
    // The target is settled once, before the loop: a selected folder takes the records itself, a
    // selected sound passes them to the folder around it, and with no selection they go to the
    // unsorted folder.
    auto* first = dynamic_cast<QLDBTreeItem*> (getSelectedItem (0));
    juce::TreeViewItem* refreshed = first;
    juce::ValueTree target;
    if (first != nullptr)
        target = first->isFolderRow() ? first->getTree() : first->getTree().getParent();
    else
    {
        target = getOrCreateUnsortedFolder();
        refreshed = getRootRow();
    }

    auto& services = QLSpotViewServices::get();
    const auto source = services.resultsSource != nullptr ? services.resultsSource (results) : QLSpotResultsSource();
    if (source.recordIdAt == nullptr || source.recordFor == nullptr || ! target.isValid())
    {
        logAddAssertion (__LINE__, "the table is the results list over a database");
        return;
    }

    const auto rows = results.getSelectedRows();
    // Without a source-type callback the value is the largest unsigned number, which equals none
    // of the types tested below, so each row is then read from the results source.
    const unsigned int sourceType = services.currentSourceType != nullptr ? services.currentSourceType() : (unsigned int) -1;
    const int current = services.currentRecordId != nullptr ? services.currentRecordId() : -1;

    for (int i = 0; i < rows.size(); ++i)
    {
        const int recordId = source.recordIdAt (rows[i]);
        boost::shared_ptr<QLCFDictionary> record;

        // With type 0 and current record 42, row 42 takes the player's record and row 43 is read
        // through recordFor. A row whose id is -1 takes the player's record too, for types 0, 5, 6
        // and 7.
        const bool playerSound = (sourceType == 0 && recordId == current)
                              || (recordId == -1 && (sourceType == 0 || sourceType == 5 || sourceType == 6 || sourceType == 7));
        if (playerSound && services.currentSoundRecord != nullptr)
        {
            // The sound in the player: its region and monitoring, not the stored record.
            record = services.currentSoundRecord();
            if (record != nullptr)
            {
                // An empty matrix removes the key, so that a value left on this record by an
                // earlier call does not go along with the new item.
                const auto matrix = services.monitorMatrix != nullptr ? services.monitorMatrix() : juce::String();
                if (matrix.isNotEmpty())
                    record->setString (matrix, "_monitormatrix");
                else
                    record->removeValue ("_monitormatrix");
            }
        }
        else
        {
            record = source.recordFor (recordId);
        }

        if (record == nullptr)
        {
            juce::Logger::writeToLog ("Spot list: no record for the results row " + juce::String (rows[i]));
            continue;
        }

        // The current ratio replaces whatever pitch the record brought, and 1.0 stands in without
        // a callback. These setters take the value first and the key second.
        record->setFloat (services.pitchRatio != nullptr ? services.pitchRatio() : 1.0f, "Pitch");
        bool added = false;
        // A duplicate comes back valid and the loop goes on; a refused item ends it, and the rows
        // added before it stay in the folder.
        if (! addSpotItemFromMetadata (record, target, -1, added).isValid())
            break;
    }

    rebuildItemKeepingOpenness (refreshed);
}

//==============================================================================
void QLTreeView::transferAndSpotSelection (bool transferOnly)
{
    // The callback is required, and it is tested before anything is read or opened, so a missing
    // one ends the call with nothing begun.
    if (beforeTransfer == nullptr)
        throw std::bad_function_call();
    beforeTransfer();

    auto& services = QLSpotViewServices::get();
    // Works on a copy: a transfer folder chosen below holds for this run, and the application's
    // own preferences keep their value.
    auto prefs = QLApplication::getInstance()->valuePrefs.createCopy();

    // juce::File wants an absolute path. Anything else becomes an empty File here, which is no
    // directory, so a missing or relative setting leads to the chooser.
    juce::File folder (juce::File::isAbsolutePath (prefs["xferPath"].toString()) ? prefs["xferPath"].toString() : juce::String());
    if (! folder.isDirectory())
    {
        QLChooserRequest request;
        request.title = TRANS ("Invalid Transfer Path.  Please choose your new transfer path.");
        request.mode = QLChooserRequest::Mode::openFolders;
        folder = QLChooserPresenter::chooseOne (request);
        if (folder == juce::File())
            return;
        prefs.setProperty ("xferPath", folder.getFullPathName(), nullptr);
    }

    // Counts the work before the transfer is made, which takes the total. Only the topmost
    // selected rows are used, so a sound selected along with its folder counts once, through the
    // folder's iterator.
    int total = 0;
    for (auto* row : getTopSelectedRows())
    {
        if (row->getParentItem() == nullptr)
            continue;
        if (! row->isFolderRow())
        {
            ++total;
            continue;
        }
        auto snapshot = spotFolderFromTree (row->getTree());
        auto walk = snapshot != nullptr ? snapshot->createIterator() : QLTreeNodeIterator (nullptr);
        for (auto node = walk.getCurrent(); node != nullptr; node = walk.next())
            ++total;
    }

    auto spotter = QLDAWSpot::createSpotter (prefs["daw"].toString());
    auto transfer = services.makeSpotTransfer != nullptr ? services.makeSpotTransfer (folder, total, transferOnly, spotter.get())
                                                         : nullptr;
    spotter->beginSpotting (transferOnly ? 1 : 0);
    auto token = services.transferToken != nullptr ? services.transferToken() : nullptr;

    std::shared_ptr<QLFileConversion> conversion = transferOptionsProvider != nullptr ? transferOptionsProvider() : nullptr;
    if (conversion != nullptr && services.conversionOptions != nullptr)
    {
        auto options = services.conversionOptions (*conversion);
        options.setProperty ("spotOntoTrack", ! transferOnly, nullptr);
        options.setProperty ("xferPath", prefs["xferPath"].toString(), nullptr);
    }

    juce::Array<juce::TreeViewItem*> selected;
    for (int i = 0; i < getNumSelectedItems(); ++i)
        selected.add (getSelectedItem (i));

    for (auto* item : selected)
    {
        auto* row = dynamic_cast<QLDBTreeItem*> (item);
        auto* parent = row != nullptr ? row->getParentItem() : nullptr;
        // The root row has no parent and is skipped, so its children are handled even when the
        // root is selected too. Under other folders, a row whose parent is selected is left to the
        // parent's own transfer.
        if (row == nullptr || parent == nullptr || (parent != getRootRow() && parent->isSelected()))
        {
            breathe();
            continue;
        }

        if (transfer == nullptr)
            break;

        // A false result ends the whole run, while an exception costs only the row that raised it:
        // the user sees the reason and the loop goes on.
        try
        {
            if (! transfer->transferNode (row->getTree(), 0, conversion))
                break;
        }
        catch (const std::exception& e)
        {
            QLAlertPresenter::showMessage (TRANS ("Transfer Exception"),
                                           TRANS ("An exception was thrown while processing the copies. Reason:") + QLUTF8Text::toString (e.what()));
            breathe();
        }
        catch (const juce::String& text)
        {
            QLAlertPresenter::showMessage (TRANS ("Transfer Exception"),
                                           TRANS ("An exception was thrown while processing the copies. Reason:") + text);
            breathe();
        }
    }

    if (transfer != nullptr)
        transfer->closeWindow();
    spotter->endSpotting ((bool) prefs.getProperty ("activateDAW", true));

    // Files written that no DAW took: the user is told where they went.
    if (const int written = transfer != nullptr ? transfer->getWrittenCount() : 0; ! transferOnly && written > 0 && spotter->isDummy())
    {
        const auto text = QLDAWSpot::notSpottedText (prefs["daw"].toString(), written, prefs["xferPath"].toString());
        juce::Logger::writeToLog (text);
        if (services.showNotice != nullptr)
            services.showNotice (text);
    }

    if (transfer != nullptr && transfer->getErrorCount() > 0 && services.showTransferLog != nullptr)
        services.showTransferLog (transfer->getLogFile());

    refresh();
    token.reset();
    spotter.reset();
    if (transfer != nullptr)
    {
        // The log's path is taken while the transfer still exists, and the file is deleted only
        // once the transfer is gone.
        const auto log = transfer->getLogFile();
        transfer.reset();
        log.deleteFile();
    }
}
