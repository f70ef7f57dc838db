#include "controller/QLAppController.h"

#include "app/results/QLListboxModel.h"
#include "app/content/TrellisContent.h"
#include "app/preferences/QLApplication.h"
#include "database/controller/QLDatabaseController.h"
#include "foundation/files/FolderEntries.h"
#include "foundation/files/search/FolderSearchPool.h"
#include "foundation/notifications/QLNotificationCenter.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/displays/QLDialogPlacement.h"
#include "transfer/relink/QLFileLinker.h"
#include "transfer/views/QLFileXfer.h"

#include <atomic>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

// Batch Transfer (8234), Transfer Files (8303) and Relink Selected Files (8268): walks over the
// selected rows on the message thread, one record at a time, keeping the window alive between
// records. Both end with the offer to list the records that failed.

namespace
{
/** The selected rows in ascending order. */
juce::Array<int> batchSelectedRows (TrellisContent* content)
{
    juce::Array<int> rows;
    if (content == nullptr)
        return rows;

    if (auto* table = content->getResultsTable())
    {
        const auto selection = table->getSelectedRows();
        for (int r = 0; r < selection.getNumRanges(); ++r)
        {
            const auto range = selection.getRange (r);
            for (int row = range.getStart(); row < range.getEnd(); ++row)
                rows.add (row);
        }
    }
    return rows;
}

/** Every file name below a folder with the file that bears it, listed once on a thread of its
    own (hidden files and folders left out, as the folder search leaves them). Where a name occurs
    more than once, the one nearest the top of the tree is kept. */
class RelinkNameIndex : private juce::Thread
{
public:
    explicit RelinkNameIndex (const juce::File& top) : juce::Thread ("Relink listing"), folder (top)  { startThread(); }
    ~RelinkNameIndex() override  { stopThread (-1); }

    bool isReady() const noexcept  { return ready; }

    juce::File find (const juce::String& name) const
    {
        const auto found = files.find (name);
        return found != files.end() ? folders[found->second.folder].getChildFile (name) : juce::File();
    }

private:
    void run() override
    {
        // The kinds come from the listing itself: no file is asked for its status, which is
        // what a listing of a large tree spends most of its time on.
        std::set<juce::String> linkedFolders;
        std::vector<std::pair<juce::File, int>> pending { { folder, 0 } };
        const auto top = folder.getLinkedTarget().getFullPathName() + "/";

        while (! pending.empty())
        {
            if (threadShouldExit())
                return;

            const auto [current, depth] = pending.back();
            pending.pop_back();
            // A file is kept as its folder and name: a juce::File for each of them would cost
            // as much as the listing itself.
            const auto folderIndex = folders.size();
            folders.push_back (current);

            for (const auto& entry : listFolderEntries (current, false))
            {
                if (entry.name.startsWithChar ('.'))
                    continue;

                if (entry.isDirectory)
                {
                    const auto file = current.getChildFile (entry.name);
                    // A linked folder is listed once, and not at all when it leads back into
                    // the tree (which is listed anyway).
                    if (entry.isLink)
                    {
                        const auto target = file.getLinkedTarget().getFullPathName();
                        if ((target + "/").startsWith (top) || ! linkedFolders.insert (target).second)
                            continue;
                    }
                    pending.emplace_back (file, depth + 1);
                }
                else if (entry.isFile)
                {
                    const auto [kept, added] = files.try_emplace (entry.name, Place { folderIndex, depth });
                    if (! added && depth < kept->second.depth)
                        kept->second = { folderIndex, depth };
                }
            }
        }

        ready = true;
    }

    struct Place
    {
        size_t folder;
        int depth;
    };

    const juce::File folder;
    std::vector<juce::File> folders;                 // every folder listed
    std::unordered_map<juce::String, Place> files;   // each name's folder and its depth
    std::atomic<bool> ready { false };
};
}

void QLAppController::runBatchTransfer (bool transferFiles)
{
    if (content == nullptr)
        return;

    if (! transferFiles
        && ! QLAlertPresenter::askOkCancel (TRANS ("Batch Transfer"),
                                            TRANS ("This feature allows you to transfer a batch of files to a destination without adding "
                                                   "them to the transfer history or spotting panel.  Useful for batch modifying files to a "
                                                   "specific format.\r\rAre you sure you want to continue?")))
        return;

    setPlayerAttributes ({});

    const auto rows = batchSelectedRows (content);
    auto lastSlice = juce::Time::getMillisecondCounterHiRes();
    auto options = QLApplication::getInstance()->valuePrefs.createCopy();
    const auto destination = options.getProperty ("xferPath").toString();

    if (! juce::File::isAbsolutePath (destination) || ! juce::File (destination).exists())
    {
        QLAlertPresenter::showMessage (TRANS ("Invalid Destination FilePath"), TRANS ("You have chosen an invalid transfer path:") + "\n" + destination);
        return;
    }

    if ((bool) options.getProperty ("referenceOriginal", false))
    {
        if (! QLAlertPresenter::askOkCancel (TRANS ("Program Error"),
                                             TRANS ("This function isn't designed to be used with Reference Original turned on. \r"
                                                    "Are you sure you want to continue?(We will turn it off if you continue.)")))
            return;

        options.setProperty ("referenceOriginal", false, nullptr);
    }

    content->refreshTransferViewer();
    auto transfer = QLFileXfer::create (transferFiles, options);
    transfer->holdModalState (true);

    int count = rows.size();
    if (options.getProperty ("fileType").toString() == "aaf")
    {
        juce::Logger::writeToLog ("Restricting AAF count");
        count = juce::jmin (count, 1000);
    }

    const int option = (int) options.getProperty ("xferOption", 0);
    const bool aafDestination = juce::File (destination).getFileExtension() == ".aaf";
    std::vector<int> failed;

    for (int i = 0; i < count && currentDatabase != nullptr; ++i)
    {
        transfer->setProgress (i + 1, rows.size());

        const int recID = currentDatabase->recIDAtIndex (rows[i]);
        if (recID <= 0)
            continue;

        auto path = currentDatabase->filePathForRecID (recID);
        if (! juce::File::isAbsolutePath (path) || ! juce::File (path).existsAsFile())
            path = fileLinkOptionsInstance().resolveFile (path).getFullPathName();

        if (path.isEmpty() || ! juce::File (path).existsAsFile())
        {
            failed.push_back (recID);
            continue;
        }

        auto metadata = currentDatabase->getMetadataForRecID (recID, false, false);
        if (! juce::File (destination).exists())
        {
            jassertfalse;
            continue;
        }

        const auto frames = transfer->transferFile (path, metadata, destination, option);
        if (frames == -1)
        {
            juce::Logger::writeToLog ("Framecount==-1");
            break;
        }

        if (frames == 0 && ! aafDestination)
            failed.push_back (recID);

        // The window answers within a frame or two: what is pending is dispatched at least every
        // 30 ms, which costs the walk about a millisecond each time.
        if (juce::Time::getMillisecondCounterHiRes() - lastSlice > 30.0)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
            lastSlice = juce::Time::getMillisecondCounterHiRes();
        }
    }

    transfer->holdModalState (false);
    transfer.reset();
    options = {};

    offerRecordList (failed, TRANS ("Batch Transfer Error"),
                     TRANS ("Some files failed to be transferred.  Would you like to see a list of these files now?"), "Xfer Error");
}

void QLAppController::relinkSelectedFiles()
{
    setPlayerAttributes ({});
    relinkFolderSearches = 0;

    auto& prefs = QLApplication::getInstance()->valuePrefs;

    QLAlert dialog;
    dialog.title = TRANS ("Relink Media");
    dialog.text = TRANS ("Please choose the starting point to begin searching for files.  This option should only be used by those "
                         "who have UNIQUE filenames!");
    dialog.buttons = { TRANS ("OK"), TRANS ("Cancel") };
    dialog.fields.push_back (QLAlertField::textField ("folder", TRANS ("Relink Folder")));
    dialog.fields.push_back (QLAlertField::toggle ("orphans", TRANS ("Only relink orphaned records."),
                                                   (bool) prefs.getProperty ("relinkOnlyOrphans", true), 200, 25));

    if (QLAlertPresenter::current().askForm (dialog) != 0)
        return;

    const auto chosenPath = dialog.field ("folder")->text;
    if (! juce::File::isAbsolutePath (chosenPath) || ! juce::File (chosenPath).isDirectory())
        return;

    const juce::File chosen (chosenPath);
    const bool onlyOrphans = dialog.field ("orphans")->on;
    prefs.setProperty ("relinkOnlyOrphans", onlyOrphans, nullptr);

    // The progress window is modal without blocking, so that the walk goes on while it shows;
    // its Cancel ends the modal state, which the walk watches.
    auto progress = std::make_unique<juce::AlertWindow> (TRANS ("Relinking"), juce::String(), juce::MessageBoxIconType::NoIcon);
    // Made where its layout puts it, over the window it belongs to, when it shows.
    QLDialogPlacement::keepWhereLaidOut (*progress, true);
    progress->addButton (TRANS ("Cancel"), 0);
    double endless = -1.0;
    progress->addProgressBarComponent (endless);
    const bool showsProgress = ! juce::Desktop::getInstance().getDisplays().displays.isEmpty();
    if (showsProgress)
        progress->enterModalState (true, nullptr, false);

    auto cancelled = [&progress, showsProgress] { return showsProgress && ! progress->isCurrentlyModal(); };

    // The window only paints while messages are dispatched, so the "Searching For:" text is set
    // just before each dispatch rather than for every record: laying the text out costs more
    // than finding a file in a remembered folder.
    juce::String shownText, searchedText;
    auto showSearched = [&]
    {
        if (searchedText != shownText)
            progress->setMessage (shownText = searchedText);
    };

    // The records' new paths are written in groups between two dispatches of the message loop,
    // each group one savepoint rather than one commit per record; nothing else runs on this
    // thread while a group is open.
    bool writing = false;
    auto endWrites = [&]
    {
        if (writing && currentDatabase != nullptr)
            currentDatabase->releaseSavepoint ("relink");
        writing = false;
    };
    auto dispatch = [&] (int milliseconds)
    {
        endWrites();
        showSearched();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    };

    const auto rows = batchSelectedRows (content);
    juce::StringArray rememberedFolders;
    std::vector<int> failed;
    std::unique_ptr<RelinkNameIndex> names;
    bool listingUsed = false;
    auto lastSlice = juce::Time::getMillisecondCounterHiRes();

    for (auto row : rows)
    {
        if (currentDatabase == nullptr)
            break;

        const int recID = currentDatabase->recIDAtIndex (row);
        if (recID <= 0)
            continue;

        const auto stored = currentDatabase->filePathForRecID (recID);
        if (onlyOrphans && juce::File::isAbsolutePath (stored) && juce::File (stored).existsAsFile())
            continue;

        const auto name = stored.fromLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("\\", false, false);
        searchedText = TRANS ("Searching For:") + name;

        juce::File found;
        for (auto& folder : rememberedFolders)
            if (auto candidate = juce::File (folder).getChildFile (name); name.isNotEmpty() && candidate.existsAsFile())
                found = candidate;

        if (found == juce::File() && name.isNotEmpty() && relinkFolderSearches > 0)
        {
            // A second name to look for: rather than walk the tree again for each name, it is
            // listed once and every further name is looked up in that listing.
            if (! listingUsed)
            {
                listingUsed = true;
                ++relinkFolderSearches;
                if (names == nullptr)
                    names = std::make_unique<RelinkNameIndex> (chosen);

                while (! names->isReady() && ! cancelled())
                    dispatch (5);

                if (! names->isReady())
                    break;
            }

            found = names->find (name);
        }
        else if (found == juce::File() && name.isNotEmpty())
        {
            // The tree is listed meanwhile, in case a later name lies elsewhere.
            if (rows.size() > 1)
                names = std::make_unique<RelinkNameIndex> (chosen);

            FolderSearchPool::clearFound();
            auto search = std::make_unique<FolderSearchPool> (name, 0);
            ++relinkFolderSearches;
            search->searchFolder (chosen);

            for (;;)
            {
                if (cancelled() || FolderSearchPool::isFound())
                    break;

                dispatch (20);

                if (search->getNumJobs() < 10)
                    search->queuePendingFolders();

                if (search->getNumJobs() == 0 && search->getNumPendingFolders() == 0)
                    break;
            }

            search->removeAllJobs (true, 2000);
            if (auto result = search->getResult(); result.existsAsFile())
                found = result;
        }

        if (found != juce::File())
        {
            rememberedFolders.addIfNotAlreadyThere (found.getParentDirectory().getFullPathName());
            if (! writing)
                currentDatabase->setSavepoint ("relink");
            writing = true;
            currentDatabase->splitVolumeAndPath (recID, found);
        }
        else
        {
            failed.push_back (recID);
        }

        // The window answers (and its Cancel is heard) at least every 30 ms.
        if (juce::Time::getMillisecondCounterHiRes() - lastSlice > 30.0)
        {
            dispatch (1);
            lastSlice = juce::Time::getMillisecondCounterHiRes();
        }

        if (cancelled())
            break;
    }

    endWrites();
    names.reset();
    progress.reset();

    offerRecordList (failed, TRANS ("Relink Error"),
                     TRANS ("Some files failed to relink.  Would you like to see a list of these files now?"), "Relink Error");

    const juce::MessageManagerLock lock;
    if (resultsListModel != nullptr)
        resultsListModel->refresh();
    if (content != nullptr)
        content->refreshResults();
    QLNotificationCenter::getInstance()->postNotification ("MetadataChange", nullptr, true);
}
