#include "scanning/dialogs/QLScannerDialog.h"


#include "app/preferences/QLApplication.h"
#include "database/controller/QLDatabaseController.h"
#include "foundation/files/FolderEntries.h"
#include "foundation/threads/ThreadPriority.h"
#include "foundation/values/QLCFDate.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/displays/QLDialogPlacement.h"
#include "scanning/dialogs/CrashWatcher.h"
#include "scanning/dialogs/DatabaseAdder.h"
#include "scanning/dialogs/QLImportLogFile.h"
#include "scanning/dialogs/QLLogViewer.h"
#include "scanning/dialogs/QLScanJob.h"
#include "scanning/dialogs/QLScanRunLink.h"
#include "scanning/gateway/QLAudioScanner.h"

#include "foundation/files/FileNameHelpers.h"
#include "platform/threads/QLProcessorCount.h"

#include <algorithm>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <vector>

namespace
{
bool isBrokenLink (const juce::File& file)
{
    struct stat info {};
    const auto path = file.getFullPathName().toRawUTF8();
    return ::lstat (path, &info) == 0 && S_ISLNK (info.st_mode) && ::stat (path, &info) != 0;
}

std::atomic<int>& abandonedPools()
{
    static std::atomic<int> count { 0 };
    return count;
}

int scannerPoolSize()
{
    return juce::jmax (2, juce::jmin (6, qlUsableProcessorCount()));
}

// How often the progress window's text may change, and with it the window be laid out and
// painted again: often enough to read as live, far less often than files finish.
constexpr juce::uint32 progressRepaintMs = 100;

constexpr size_t jobsHandedOverTogether = 8;
/** The jobs a folder walk keeps queued at most; the rest of a large folder waits for room. */
constexpr int maxQueuedJobs = 1024;
/** The records a folder walk lets wait for the database adder at most before it queues more. */
constexpr int maxUnwrittenRecords = 2048;
}

namespace juce
{
// The message loop's own step (juce_events): dispatches what is pending, false when nothing is.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
void runScannerMessageLoop (juce::WaitableEvent& wake, int milliseconds)
{
    // As MessageManager::runDispatchLoopUntil, except that between messages the thread sleeps
    // until its deadline or until the run wakes it, instead of polling every millisecond.
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, milliseconds);
    for (;;)
    {
        if (mm != nullptr)
            while (juce::dispatchNextMessageOnSystemQueue (true))
                if (juce::Time::getMillisecondCounter() >= end)
                    return;
        const auto now = juce::Time::getMillisecondCounter();
        if (now >= end)
            return;
        wake.wait ((int) (end - now));
    }
}
}

namespace
{
std::atomic<bool>& scannerShowsWindows()
{
    static std::atomic<bool> shows { true };
    return shows;
}
}

void QLScannerDialog::setShowsWindows (bool shows)
{
    scannerShowsWindows() = shows;
}

QLScannerDialog::QLScannerDialog (QLDatabaseController* db, bool shouldLogScans)
    : juce::Thread ("ScanningThread"), database (db), logScans (shouldLogScans), showsWindows (scannerShowsWindows()),
      missingFiles (db, [this] (const QLMissingFiles::Record& record) { writeToImportLog ("File not found, its record is kept:" + record.filePath); })
{
    jassert (database != nullptr);

    // Made here, shown by runScan: what a subclass asks while it is made (a folder to relink
    // from, whether to go on with unmatched fields) is never under it.
    if (showsWindows)
    {
        progressWindow = std::make_shared<juce::AlertWindow> ("Quillon Scanner", "Items Remaining:", juce::MessageBoxIconType::NoIcon);
        progressWindow->addButton ("Cancel", 0);
    }

    adder = std::make_unique<DatabaseAdder> (database);
    startTime = (int) currentAbsoluteSeconds();
    if (database != nullptr)
    {
        // A write that fails ends the run, which tells the user itself, once.
        database->setCallerReportsWriteFailures (true);
        database->beginTransaction();
    }

    importLog = std::make_unique<QLImportLogFile> (importLogFile());
    errorCount = 0;
    runLink = std::make_shared<QLScanRunLink> (*this);

    pool = std::make_unique<juce::ThreadPool> (scannerPoolSize(), 0, juceThreadPriority (8));
}

QLScannerDialog::~QLScannerDialog()
{
    crashWatcher.reset();
    stopThread (-1);
    progressWindow.reset();
    if (pool != nullptr)
        pool->removeAllJobs (false, -1);
    pool.reset();
    // Jobs of this run still alive (abandoned in a read) find the link severed from here on, and
    // none is in the middle of a call: what follows takes the adder and the import log away.
    runLink->sever();
    // A failed write or commit has ended the transaction already.
    if (database != nullptr && ! writeFailed)
        database->endTransaction();
    if (database != nullptr)
        database->setCallerReportsWriteFailures (false);

    if (getErrorCount() > 0 && showsWindows)
    {
        QLLogViewer viewer;
        viewer.setBounds (100, 100, 500, 500);
        viewer.loadFile (importLogFile());
    }

    adder.reset();
    importLog.reset();
}

juce::File QLScannerDialog::importLogFile()
{
    return QLApplication::getInstance()->getSupportFolder().getChildFile ("quillon import log.txt");
}

QLScannerCollector::Handle QLScannerDialog::makeCollector()
{
    // An abandoned job may hold the last handle and let go of it after the run has ended: its
    // records then go nowhere.
    ++openCollectors;
    return QLScannerCollector::makeShared ([run = runLink] (QLScannerCollector::RecordMap&& records)
    {
        if (const auto dialog = run->use())
        {
            jassert (dialog->adder != nullptr);
            if (dialog->adder != nullptr && ! records.empty())
                dialog->adder->addBatch (std::move (records));
            --dialog->openCollectors;
            dialog->loopWake.signal();
        }
    },
    [run = runLink] (QLScannerCollector::RecordMap&& part)
    {
        // The records of a folder's first files go to the library while the rest are read.
        if (const auto dialog = run->use())
            if (dialog->adder != nullptr && ! part.empty())
                dialog->adder->addBatch (std::move (part));
    });
}

bool QLScannerDialog::jobsHaveStopped() const noexcept
{
    return runLink->jobsHaveStopped();
}

int QLScannerDialog::abandonedPoolsInProgress() noexcept
{
    return abandonedPools().load();
}

bool QLScannerDialog::waitForAbandonedPools (int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);
    while (abandonedPools().load() > 0)
    {
        if (juce::Time::getMillisecondCounter() >= end)
        {
            juce::Logger::writeToLog ("Scan reads of cancelled runs still hang: " + juce::String (abandonedPools().load())
                                      + " pool(s) left behind");
            return false;
        }
        juce::Thread::sleep (10);
    }
    return true;
}

void QLScannerDialog::abandonRunningJobs()
{
    // The queued jobs go now; the running ones are told to stop, which they see once their
    // read returns.
    pool->removeAllJobs (true, 0);
    runLink->sever();
    juce::Logger::writeToLog ("Scan cancelled with " + juce::String (pool->getNumJobs()) + " files still being read; their results are dropped");
    // Its jobs hold the link and the collectors, never the dialog: the pool may outlive the run.
    auto* abandoned = pool.release();
    ++abandonedPools();
    try
    {
        std::thread ([abandoned]
        {
            abandoned->removeAllJobs (true, -1);
            delete abandoned;
            --abandonedPools();
        }).detach();
    }
    catch (const std::system_error&)
    {
        // No thread to wait for it: the pool is left to the end of the process, which is all a
        // job that may never return allows.
        --abandonedPools();
        juce::Logger::writeToLog ("No thread for the pool of a cancelled scan: left as it is");
    }
}

juce::String QLScannerDialog::progressText() const
{
    const juce::ScopedLock sl (progressLock);
    juce::String text = "Items Remaining in Queue:" + juce::String (pool != nullptr ? pool->getNumJobs() : 0) + "\r"
                      + "Total Items Scanned:" + juce::String (scannedCount.load()) + "\r" + lastError;
    if (adder != nullptr)
        text << " " << "In DB:" << adder->getAddedCount();
    return text;
}

bool QLScannerDialog::runScan()
{
    jassert (juce::MessageManager::getInstance()->isThisTheMessageThread());

    crashWatcher = std::make_unique<CrashWatcher> (database != nullptr ? database->getDatabaseUUID() : juce::String());

    if (progressWindow != nullptr && ! progressWindow->isCurrentlyModal())
    {
        QLDialogPlacement::centreOver (*progressWindow, QLDialogPlacement::dialogParent());
        progressWindow->enterModalState (true);
    }

    runLink->setJobsStopped (false);
    startThread();

    if (! userCancelled())
    {
        juce::uint32 nextShown = 0;
        while (isThreadRunning() || pool->getNumJobs() > 0)
        {
            const auto now = juce::Time::getMillisecondCounter();
            if (showsWindows && now >= nextShown)
            {
                showMessage (progressText());
                nextShown = now + progressRepaintMs;
            }
            runScannerMessageLoop (loopWake, 10);
            // The records written meanwhile are freed here, not by the writer.
            adder->releaseWritten();
            if (userCancelled() || adder->hasFailed())
                break;
        }
    }
    // Once the library takes no more records, files still to come are not read at all.
    if (adder->hasFailed())
    {
        runLink->setJobsStopped (true);
        signalThreadShouldExit();
    }

    // A producer still running here was cancelled.
    const bool producerStillRunning = isThreadRunning();
    stopThread (-1);

    runLink->setJobsStopped (true);
    // Asked of the pool under its lock: a job pointer taken from it may be deleted by the thread
    // that finishes the job before it is looked at.
    const auto jobsRunning = [this]
    {
        return pool->getNumThreads() > 0 && ! pool->getNamesOfAllJobs (true).isEmpty();
    };
    // A cancelled run waits a while for the jobs still reading; one whose read hangs in the
    // kernel is not waited for.
    juce::uint32 giveUpAt = 0;
    while (jobsRunning())
    {
        if (userCancelled())
        {
            const auto now = graceClock();
            if (giveUpAt == 0)
                giveUpAt = now + (juce::uint32) cancelledJobsGraceMs;
            else if (now >= giveUpAt)
                break;
        }
        runScannerMessageLoop (loopWake, 33);
    }
    if (jobsRunning())
        abandonRunningJobs();
    else
        pool->removeAllJobs (false, -1);

    const bool cancelled = userCancelled();
    // A finished job leaves the pool's queue before it is deleted, and with it its handle of the
    // unit's collector, whose records then reach the adder: the adder is told that no more come
    // only once every collector has handed its records over.
    const auto handedOverBy = juce::Time::getMillisecondCounter() + 10000;
    while (! cancelled && openCollectors.load() > 0 && juce::Time::getMillisecondCounter() < handedOverBy)
        runScannerMessageLoop (loopWake, 1);
    adder->finish();
    if (cancelled)
        adder->signalThreadShouldExit();
    while (adder->isThreadRunning())
    {
        if (userCancelled())
            adder->signalThreadShouldExit();
        showMessage ("Waiting for flush to database to catchup.");
        runScannerMessageLoop (loopWake, 5);
        adder->releaseWritten();
    }

    // The records of the last step are committed here, so that a commit that fails is told of
    // like any other; the transaction begun again is the one destruction ends.
    writeFailed = adder->hasFailed();
    auto failure = adder->getFailure();
    if (! writeFailed && database != nullptr && ! cancelled)
    {
        if (database->endTransaction() == 0)
        {
            database->beginTransaction();
        }
        else
        {
            writeFailed = true;
            failure = database->getWriteFailure();
            juce::Logger::writeToLog ("Scan stopped after " + juce::String (adder->getCommittedCount()) + " records: " + failure);
        }
    }

    if (database != nullptr)
    {
        database->removeOrphanTags ({});
        database->whereEnteredSince (startTime);
    }

    if (writeFailed)
    {
        // Only a full disk wants room; a library another program holds locked wants that
        // program to let go, which the failure says.
        const bool full = database != nullptr && database->writeFailureWasFullDisk();
        QLAlertPresenter::current().show ({ "Database error", "The scan stopped: " + failure + "\r\rThe records added before "
                                            "(" + juce::String (adder->getCommittedCount()) + ") are kept; files not added "
                                            "can be scanned again " + (full ? "once there is room." : "once the library can be written again."),
                                            {}, QLAlert::Icon::warning });
    }

    crashWatcher.reset();
    return ! producerStillRunning && ! writeFailed;
}

void QLScannerDialog::startedReading (const juce::String& path)
{
    if (crashWatcher != nullptr)
        crashWatcher->startedReading (path);
}

void QLScannerDialog::finishedReading (const juce::String& path)
{
    if (crashWatcher != nullptr)
        crashWatcher->finishedReading (path);
}

void QLScannerDialog::jobStarted()
{
    ++liveJobs;
}

void QLScannerDialog::jobEnded()
{
    // Only a producer that waits for the pool to hold fewer jobs is woken, and only once it does;
    // the message thread sees an empty pool at its next step, never more than a few ms away.
    if (--liveJobs <= wakeProducerAt.load())
        notify();
}

bool QLScannerDialog::userCancelled() const
{
    return showsWindows && (progressWindow == nullptr || ! progressWindow->isCurrentlyModal());
}

void QLScannerDialog::showMessage (const juce::String& text)
{
    shownMessage = text;
    if (progressWindow != nullptr)
        progressWindow->setMessage (text);
}

void QLScannerDialog::waitWhilePoolHolds (int limit, int stepMs)
{
    // Said before the pool is looked at, so that a job ending after the look wakes the wait.
    wakeProducerAt = limit - 1;
    while (! threadShouldExit() && pool->getNumJobs() >= limit)
        wait (stepMs);
    wakeProducerAt = -1;
}

void QLScannerDialog::scanFolder (const juce::File& folder)
{
    jassert (folder.isDirectory());
    if (folder.getFileName().endsWith ("{}"))
        return;

    // Links are followed, but each real folder is walked once: a link to a folder above it (or
    // to itself) would otherwise repeat the same files without end.
    {
        struct stat info {};
        if (::stat (folder.getFullPathName().toRawUTF8(), &info) != 0)
            return;
        if (! walkedFolders.insert ({ (juce::uint64) info.st_dev, (juce::uint64) info.st_ino }).second)
        {
            juce::Logger::writeToLog ("Folder already scanned:" + folder.getFullPathName());
            return;
        }
    }

    juce::Logger::writeToLog ("Entering Directory:" + folder.getFullPathName());

    // The entries' kinds come from the listing: the walk asks the file system nothing more of a
    // plain file or folder.
    std::vector<FolderEntry> keptEntries;
    std::vector<juce::String> keptPaths;
    std::unordered_set<juce::String> listed;
    bool listedWhole = true;
    for (auto& entry : listFolderEntries (folder, false))
    {
        if (threadShouldExit())
        {
            listedWhole = false;
            break;
        }
        listed.insert (entry.name);
        if (entry.name.startsWithChar ('.'))
            continue;
        // No path of the program can name the entry: the user hears of it, by its bytes.
        if (! entry.nameIsUtf8)
        {
            reportFailure ("Not scanned, the name is not UTF-8:" + folder.getChildFile (entry.shownName).getFullPathName(), true);
            continue;
        }
        const auto child = folder.getChildFile (entry.name);
        if (child.getFileExtension().equalsIgnoreCase (".aaf"))
            continue;
        keptPaths.push_back (child.getFullPathName());
        keptEntries.push_back (std::move (entry));
    }
    if (listedWhole)
        missingFiles.checkWalkedFolder (folder, listed);

    // In the order the records are written (natural order), so that they can leave for the
    // library as the files are read instead of when the whole folder has been.
    const auto order = naturalOrderOf (keptPaths);

    // The queue never holds a whole tree: the files of a folder wait for the previous folder's.
    // The job that empties the pool wakes the producer; the deadline only bounds how late a
    // cancel is seen.
    wakeProducerAt = 0;
    while (pool->getNumJobs() > 0 && ! threadShouldExit() && ! userCancelled())
        wait (50);
    wakeProducerAt = -1;

    auto collector = makeCollector();
    // Jobs are handed to the pool a few at a time: the pool wakes every one of its threads for
    // each job it is given, which, one job at a time, kept the idle ones waking for nothing.
    std::vector<QLScanJob*> pending;
    const auto handOver = [this, &pending]
    {
        for (auto* job : pending)
            pool->addJob (job, true);
        pending.clear();
    };
    for (const auto index : order)
    {
        if (threadShouldExit())
            break;
        const auto& path = keptPaths[index];
        const auto& entry = keptEntries[index];
        const juce::File child (path);
        if (entry.isDirectory)
        {
            handOver();   // queued before the folder's own, as they come in the listing
            scanFolder (child);
            continue;
        }
        // Only a link's kind can be unknown: one that leads nowhere.
        if (entry.isLink && ! entry.isFile && isBrokenLink (child))
        {
            // The link may stand for a whole folder of sounds: the user hears of each one.
            reportFailure ("Broken link, not scanned:" + path + " -> " + child.getNativeLinkedTarget(), true);
            continue;
        }
        if (QLAudioScanner::shouldSkipFile (child, true, entry.isFile))
            continue;
        // Only a regular file is opened, and not here: its header is its job's to read, so that a
        // read that hangs (a mount that stopped answering) holds a pool thread, which a Cancel can
        // leave, rather than the walk. One named like a sound that the gateway cannot read (empty,
        // cut short, of no form it knows, or no file at all) is reported, not passed over.
        if (entry.isFile && QLAudioScanner::mayBeSound (child))
        {
            collector->expect (child.getFullPathName());
            pending.push_back (new QLScanJob (*this, child, {}, true, collector));
            if (pending.size() >= jobsHandedOverTogether)
            {
                handOver();
                // A folder of many thousand files is queued as the pool works through it: each
                // queued job holds its file and its place in the collector.
                if (pool->getNumJobs() >= maxQueuedJobs)
                    waitWhilePoolHolds (maxQueuedJobs / 2, 50);
                // Reading outruns the one writer: records wait for the library no longer than
                // a few thousand deep.
                while (adder != nullptr && adder->getBacklog() > maxUnwrittenRecords && ! adder->hasFailed() && ! threadShouldExit())
                    wait (20);
            }
        }
        else if (knownAudioExtensions().contains (child.getFileExtension(), true))
        {
            reportUnreadable (path);
        }
    }
    if (threadShouldExit())
        for (auto* job : pending)
            delete job;
    else
        handOver();
}

void QLScannerDialog::noteMissingFilesBelow (const juce::File& chosenFolder)
{
    if (! threadShouldExit())
        missingFiles.checkFoldersNotWalked (chosenFolder);
}

void QLScannerDialog::reportFailure (const juce::String& text, bool writeToLog)
{
    reportFailureAs (text, writeToLog ? text : juce::String());
}

void QLScannerDialog::reportFailureAs (const juce::String& shown, const juce::String& logged)
{
    const juce::ScopedLock sl (progressLock);
    ++errorCount;
    lastError = shown;
    if (logged.isNotEmpty() && importLog != nullptr)
        importLog->logMessage (logged);
}

void QLScannerDialog::reportUnreadable (const juce::String& path)
{
    // The window breaks the text over lines; the log keeps one line per file, so that each
    // failure can be found (and grepped) by its path.
    const auto line = "Unable to scan audiofile:" + path;
    reportFailureAs ("Unable to scan audiofile:\r" + path + "\r", line);
    if (logScans)
        juce::Logger::writeToLog (line);
}

void QLScannerDialog::logFailureLines (const juce::StringArray& lines)
{
    const juce::ScopedLock sl (progressLock);
    ++errorCount;
    if (importLog != nullptr)
        for (auto& line : lines)
            importLog->logMessage (line);
}

void QLScannerDialog::writeToImportLog (const juce::String& text)
{
    if (importLog != nullptr)
        importLog->logMessage (text);
}

boost::shared_ptr<juce::MemoryBlock> QLScannerDialog::findFolderArtwork (const juce::File& folder)
{
    juce::StringArray notRead;
    auto picture = runLink->folderArtwork().find (folder, runLink->jobsStoppedFlag(), notRead);
    for (const auto& line : notRead)
        writeToImportLog (line);
    return picture;
}

void QLScannerDialog::noteTruncation (const juce::String& field, int length)
{
    const juce::ScopedLock sl (truncationLock);
    if (! truncations.contains (field) || truncations[field] < length)
        truncations.set (field, length);
}

juce::String QLScannerDialog::truncationSummary() const
{
    const juce::ScopedLock sl (truncationLock);
    if (truncations.size() == 0)
        return {};
    juce::String text = "Fields Truncated\n";
    for (juce::HashMap<juce::String, int>::Iterator i (truncations); i.next();)
        text << "Field:" << i.getKey() << " New Max Length:" << i.getValue() << "\n";
    return text;
}

int QLScannerDialog::getErrorCount() const
{
    const juce::ScopedLock sl (progressLock);
    return errorCount;
}

juce::String QLScannerDialog::getLastError() const
{
    const juce::ScopedLock sl (progressLock);
    return lastError;
}

int QLScannerDialog::getAddedCount() const
{
    return adder != nullptr ? adder->getAddedCount() : 0;
}
