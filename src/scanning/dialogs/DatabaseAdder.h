#pragma once

#include "scanning/dialogs/QLScannerCollector.h"

#include "QLJuce.h"

#include <atomic>
#include <list>

class QLDatabaseController;

/** The one thread ("dbadder", priority 9) through which an import run writes its records: the
    collectors' batches are queued in the order they arrive and written one record at a time, in
    each batch's natural path order, inside the run's transaction, which the adder commits and
    begins again every commitStepRecords records or commitStepMilliseconds. Owned by the scanner dialog; its constructor starts the
    thread and its destructor stops it (waiting) and frees every batch. */
class DatabaseAdder : public juce::Thread
{
public:
    explicit DatabaseAdder (QLDatabaseController* database);
    ~DatabaseAdder() override;

    /** Queues a copy of the records as the last batch and wakes the thread. */
    void addBatch (const QLScannerCollector::RecordMap& records);
    /** No further batches will come: the thread ends once every batch is written. */
    void finish();

    int getAddedCount() const noexcept  { return addedCount.load(); }

    void run() override;

    static constexpr int commitStepRecords = 250;
    static constexpr int commitStepMilliseconds = 1000;

private:
    void commitStepWhenDue();

    int sinceCommit = 0;
    juce::uint32 lastCommit = 0;
    juce::CriticalSection lock;
    QLDatabaseController* database;
    std::list<QLScannerCollector::RecordMap> batches;
    bool finishing = false;
    std::atomic<int> addedCount { 0 };
};
