#pragma once

#include "platform/threads/QLBriefLock.h"
#include "scanning/dialogs/QLScannerCollector.h"

#include "QLJuce.h"

#include <atomic>
#include <list>

class QLDatabaseController;

/** The one thread ("dbadder", priority 9) through which an import run writes its records: the
    collectors' batches are queued in the order they arrive and written one record at a time, in
    each batch's natural path order, inside the run's transaction, which the adder commits and
    begins again every commitStepRecords records or commitStepMilliseconds. A record whose library
    path is in the library already is passed over (the duplicate test). Owned by the scanner dialog; its constructor starts the
    thread and its destructor stops it (waiting) and frees every batch. */
class DatabaseAdder : public juce::Thread
{
public:
    explicit DatabaseAdder (QLDatabaseController* database);
    ~DatabaseAdder() override;

    /** Queues the records as the last batch and wakes the thread. */
    void addBatch (QLScannerCollector::RecordMap&& records);
    /** No further batches will come: the thread ends once every batch is written. */
    void finish();

    int getAddedCount() const noexcept  { return addedCount.load(); }
    /** Records queued and not yet written or passed over: what the run holds in memory for the
        library. */
    int getBacklog() const noexcept     { return queuedCount.load() - handledCount.load(); }
    /** The records standing committed in the library (the added ones up to the last commit). */
    int getCommittedCount() const noexcept  { return committedCount.load(); }

    /** True once a write or a commit failed: the adder then writes nothing more and its thread
        ends; the transaction was ended there (what it held since the last commit may be lost). */
    bool hasFailed() const noexcept  { return failed.load(); }
    /** What failed, in words that name the library and the disk's condition. */
    juce::String getFailure() const;

    void run() override;

    /** Frees the records of the batches written so far, on the calling thread. The writer hands
        them on rather than free them itself: freeing a run's records took a tenth of its time,
        and the writer is the run's one thread that others wait for. */
    void releaseWritten();

    /** A step's end writes out every library page the step changed, and the next step's first
        change of each page copies it to the journal first: with the library's large pages, steps
        of a few hundred records cost the writer a third more than the records themselves. */
    static constexpr int commitStepRecords = 2000;
    /** The library paths asked for in one question before their records are written. */
    static constexpr int lookUpsTogether = 64;
    static constexpr int commitStepMilliseconds = 1000;

private:
    /** False when the commit failed. */
    bool commitStepWhenDue();
    void stopAfterFailure (const juce::String& path);

    int sinceCommit = 0;
    juce::uint32 lastCommit = 0;
    mutable QLBriefLock lock;
    QLDatabaseController* database;
    std::list<QLScannerCollector::RecordMap> batches;
    std::list<QLScannerCollector::RecordMap> written;   // under lock: records to free (releaseWritten)
    bool finishing = false;
    std::atomic<int> addedCount { 0 }, committedCount { 0 }, queuedCount { 0 }, handledCount { 0 };
    std::atomic<bool> failed { false };
    juce::String failure;   // under lock
};
