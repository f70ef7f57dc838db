#pragma once

#include "QLJuce.h"

#include "scanning/background/QLScannerDBStorage.h"
#include "scanning/background/ScannerProgress.h"

#include <atomic>
#include <memory>

class QLDatabaseController;

/**
    The frame of the background scanner ("audioscanner"): the progress it reports, the library
    folders it has not yet found, the scan storage it fills and the moment before which it must
    not begin. The walk itself (run) and what happens after it (timerCallback) belong to the
    subclass. Made, started and dropped by the application controller, one at a time; dropping
    it stops the walk and every job and deletes the storage file.
*/
class QLAbstractScannerThread : public juce::Thread, public juce::Timer
{
public:
    using SharedStrings = boost::shared_ptr<juce::StringArray>;

    ~QLAbstractScannerThread() override;

    /** Logs "Starting Scanner Monitor" and starts the thread; the walk waits out the delay. */
    void start (juce::RelativeTime delay);

    /** The storage's folder tree; invalid without storage. */
    juce::ValueTree getFolderTree();
    void getRecordsUnder (SharedStrings prefixes, QLScannerDBStorage::RecordCallback callback);

    /** Descends from tree while the node has exactly one child and holds no scanned files itself. */
    static juce::ValueTree skipSingleChildLevels (juce::ValueTree tree);

    /** The library the scanner's jobs compare folders with: set by the controller when it starts
        a scanner, cleared when it stops it. */
    static void setDatabaseController (QLDatabaseController* controller) noexcept;
    static QLDatabaseController* getDatabaseController() noexcept;

    ScannerProgress* getProgress() const noexcept       { return progress.get(); }
    QLScannerDBStorage* getStorage() const noexcept     { return storage.get(); }
    SharedStrings getOrphanFolders() const noexcept     { return orphanFolders; }

protected:
    QLAbstractScannerThread (const juce::String& databaseIdentifier, SharedStrings orphanFolders);

    /** Posts a progress change to the message thread; dropped when the progress is gone. */
    void postProgress (void (ScannerProgress::*change)());
    /** Waits in short steps until the predicate holds or the thread is asked to exit; false on exit. */
    bool waitUntil (const std::function<bool()>& predicate);

    std::shared_ptr<ScannerProgress> progress;
    SharedStrings orphanFolders;
    std::unique_ptr<QLScannerDBStorage> storage;
    /** The moment before which the walk must not begin, on the steady clock
        (juce::Time::getMillisecondCounterHiRes): a wall clock set back or forward meanwhile
        neither stalls nor hastens the start. */
    double startAtMs = 0.0;

private:
    static std::atomic<QLDatabaseController*> databaseController;

    JUCE_DECLARE_NON_COPYABLE (QLAbstractScannerThread)
};
