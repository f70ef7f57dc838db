#pragma once

#include "scanning/dialogs/FolderArtworkSearch.h"
#include "scanning/dialogs/QLMissingFiles.h"
#include "scanning/dialogs/QLScannerCollector.h"

#include "QLJuce.h"

#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <utility>

class CrashWatcher;
class DatabaseAdder;
class QLImportLogFile;
class QLDatabaseController;
class QLScanRunLink;

/** The frame of every modal import run (files and folders, text exports, remerges, iTunes
    playlists): a progress window on the message thread, a producer thread ("ScanningThread",
    the subclass's run) that finds the files and queues one scan job per file on a pool of
    2 to 6 threads, and a database adder that writes the jobs' records, committing them in steps
    (DatabaseAdder) so that a run that dies loses at most its last step. Failures are counted, shown in the window and written to the import log
    ("quillon import log.txt" in the support folder, new for every run), which the log viewer
    shows after a run with failures.

    The controller makes a dialog for one run, calls runScan on the message thread and deletes it
    right after; the transaction is begun at construction and ended at destruction, and the adder
    commits and begins it again between its steps.

    A Cancel waits for the jobs still reading, but only for a while: jobs still running after that
    (a read that hangs in the kernel, on a mount that stopped answering) are abandoned. The run's
    link to them is severed, so that they drop their results and touch nothing of the run, and
    their pool goes to a thread of its own that deletes it once they return; the run ends at once,
    with the records written so far. */
class QLScannerDialog : public juce::Thread
{
public:
    QLScannerDialog (QLDatabaseController* database, bool logScans);
    ~QLScannerDialog() override;

    /** Runs the whole import (message thread only), showing the progress window over the window
        it was asked from (made with the dialog, it shows only now, so that no question asked
        while the dialog was made is under it). True when the producer ended by itself, false
        when the user cancelled while it still ran. */
    bool runScan();

    /** Whether the dialogs made afterwards show their progress window and, after a run with
        failures, the import log viewer (the default). Without them (tools, the fuzz targets) the
        run is the same, only nobody can cancel it. */
    static void setShowsWindows (bool shows);
    bool showsProgressWindows() const noexcept          { return showsWindows; }

    /** The recursive walk of the file scan: queues the importable files of a folder and its
        subfolders, one collector per folder, and notes the library's records of each folder
        whose files are gone (producer thread). */
    void scanFolder (const juce::File& folder);

    /** The library's records under the walked folders whose files are gone, each also named in
        the import log ("File not found, its record is kept:"); complete once runScan returned. */
    const std::vector<QLMissingFiles::Record>& getMissingFiles() const noexcept  { return missingFiles.getRecords(); }

    //==============================================================================
    // What scan jobs and subclasses use.

    QLDatabaseController* getDatabase() const noexcept  { return database; }
    juce::ThreadPool& getPool() noexcept                 { return *pool; }
    bool shouldLogScans() const noexcept                 { return logScans; }
    bool jobsHaveStopped() const noexcept;
    /** What the pool jobs hold of the run (see QLScanRunLink). */
    const std::shared_ptr<QLScanRunLink>& getRunLink() const noexcept  { return runLink; }

    /** A new collector whose records reach the database adder when its last handle goes. */
    QLScannerCollector::Handle makeCollector();

    /** Counts a failure, shows it as the latest error and, when asked, writes it to the import log. */
    void reportFailure (const juce::String& text, bool writeToImportLog);
    /** The same with a text of its own for the import log (none when empty). */
    void reportFailureAs (const juce::String& shown, const juce::String& logged);
    /** The failure of a file that cannot be read: "Unable to scan audiofile:" and its path, shown,
        in the import log and, when scans are logged, in the program log. */
    void reportUnreadable (const juce::String& path);
    /** Counts a failure and writes the lines to the import log without showing them. */
    void logFailureLines (const juce::StringArray& lines);
    void writeToImportLog (const juce::String& text);
    void countScanned()                                  { ++scannedCount; }
    /** The crash marker names the file while a job reads it (any thread). */
    void startedReading (const juce::String& path);
    void finishedReading (const juce::String& path);
    /** A scan job was made / has left the pool (any thread): the second wakes a producer waiting
        for room in the pool once there is. */
    void jobStarted();
    void jobEnded();

    /** The encoded picture of the folder's first image (at most 512 x 512), searched once per
        folder and cached; null when the folder has none. Only a regular file of at most
        maxFolderPictureBytes is read (a FIFO, a device or a larger file is passed over with one
        import-log line), and a stopped run's jobs stop waiting for it. */
    boost::shared_ptr<juce::MemoryBlock> findFolderArtwork (const juce::File& folder);
    static constexpr juce::int64 maxFolderPictureBytes = FolderArtworkSearch::maxPictureBytes;

    /** Pools of cancelled runs whose abandoned jobs have not returned yet (any thread). */
    static int abandonedPoolsInProgress() noexcept;
    /** At program exit: waits at most timeoutMs for those pools to go, so that no late job is
        still winding down while the program's statics are destroyed; false when some still
        hang (their threads are left to the end of the process). */
    static bool waitForAbandonedPools (int timeoutMs);
    /** How long a Cancel waits for the jobs still running before it abandons them. */
    static constexpr int cancelledJobsGraceMs = 2000;
    /** The clock that grace is counted on, in milliseconds: the steady one unless a test gives
        one that it moves itself (message thread, before runScan). */
    using GraceClock = std::function<juce::uint32()>;
    void setGraceClock (GraceClock clock)                { graceClock = std::move (clock); }

    /** Keeps the longest too-long value length per field for the run's truncation summary. */
    void noteTruncation (const juce::String& field, int length);
    /** "Fields Truncated\n" and one "Field:..." line per field; empty when nothing was truncated. */
    juce::String truncationSummary() const;

    int getErrorCount() const;
    juce::String getLastError() const;
    int getScannedCount() const noexcept                 { return scannedCount.load(); }
    int getAddedCount() const;
    /** Whether the run stopped because the library took no more records (told to the user once). */
    bool stoppedByWriteFailure() const noexcept          { return writeFailed; }
    int getStartTime() const noexcept                    { return startTime; }
    juce::AlertWindow* getProgressWindow() const noexcept { return progressWindow.get(); }
    /** The progress text of the moment. */
    juce::String progressText() const;
    /** What the progress window shows (message thread). */
    const juce::String& getShownMessage() const noexcept  { return shownMessage; }

    static juce::File importLogFile();

protected:
    /** Waits while the pool holds at least `limit` jobs, in steps of up to `stepMs` (producer thread). */
    void waitWhilePoolHolds (int limit, int stepMs);
    /** After the walk of a chosen folder: notes the records of the folders below it that the walk
        did not enter whose files are gone (producer thread). */
    void noteMissingFilesBelow (const juce::File& chosenFolder);

    juce::CriticalSection progressLock;

private:
    void showMessage (const juce::String& text);
    /** Severs the run's link and hands the pool, with the jobs that still run, to a thread that
        deletes it once they return (message thread). */
    void abandonRunningJobs();
    /** The user closed or cancelled the progress window (never, for a dialog without one). */
    bool userCancelled() const;

    juce::String shownMessage;
    juce::WaitableEvent loopWake;   // cuts short the message thread's wait between messages
    std::atomic<int> scannedCount { 0 };
    /** Collectors made whose records have not reached the adder yet. */
    std::atomic<int> openCollectors { 0 };
    std::unique_ptr<juce::ThreadPool> pool;
    std::shared_ptr<juce::AlertWindow> progressWindow;
    QLDatabaseController* database = nullptr;
    bool logScans = false;
    const bool showsWindows;
    juce::String lastError;
    std::unique_ptr<QLImportLogFile> importLog;
    int errorCount = 0;
    std::shared_ptr<QLScanRunLink> runLink;
    juce::HashMap<juce::String, int> truncations;
    juce::CriticalSection truncationLock;
    std::unique_ptr<DatabaseAdder> adder;
    bool writeFailed = false;   // a write or commit failed: the run stopped and its transaction ended
    int startTime = 0;
    std::atomic<int> liveJobs { 0 };         // scan jobs made and not yet deleted
    std::atomic<int> wakeProducerAt { -1 };  // a waiting producer is woken when liveJobs falls to this
    std::unique_ptr<CrashWatcher> crashWatcher;   // while runScan runs
    GraceClock graceClock { [] { return juce::Time::getMillisecondCounter(); } };
    std::set<std::pair<juce::uint64, juce::uint64>> walkedFolders;   // device and inode, producer thread
    QLMissingFiles missingFiles;   // producer thread

    JUCE_DECLARE_NON_COPYABLE (QLScannerDialog)
};
