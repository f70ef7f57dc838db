#include "scanning/dialogs/DatabaseAdder.h"

#include "database/controller/QLDatabaseController.h"
#include "foundation/threads/ThreadPriority.h"
#include "foundation/values/QLCFDictionary.h"

#include <mutex>
#include <unordered_set>

DatabaseAdder::DatabaseAdder (QLDatabaseController* db) : juce::Thread ("dbadder"), database (db)
{
    startThread (juceThreadPriority (9));
}

DatabaseAdder::~DatabaseAdder()
{
    signalThreadShouldExit();
    notify();
    stopThread (-1);
}

void DatabaseAdder::addBatch (QLScannerCollector::RecordMap&& records)
{
    const auto count = (int) records.size();
    {
        const std::lock_guard<QLBriefLock> sl (lock);
        batches.push_back (std::move (records));
    }
    queuedCount += count;
    notify();
}

void DatabaseAdder::finish()
{
    {
        const std::lock_guard<QLBriefLock> sl (lock);
        finishing = true;
    }
    notify();
}

void DatabaseAdder::releaseWritten()
{
    std::list<QLScannerCollector::RecordMap> taken;
    {
        const std::lock_guard<QLBriefLock> sl (lock);
        taken.swap (written);
    }
}

juce::String DatabaseAdder::getFailure() const
{
    const std::lock_guard<QLBriefLock> sl (lock);
    return failure;
}

void DatabaseAdder::stopAfterFailure (const juce::String& path)
{
    // A full disk fails every write after the first: the run ends here, once, rather than
    // failing (and logging) each of the files still to come.
    auto text = database != nullptr ? database->getWriteFailure() : juce::String();
    if (text.isEmpty())
        text = "Unable to add " + path + " to the library "
             + (database != nullptr ? database->databaseName : juce::String()) + ".";
    {
        const std::lock_guard<QLBriefLock> sl (lock);
        failure = text;
    }
    juce::Logger::writeToLog ("Scan stopped after " + juce::String (committedCount.load()) + " records: " + text);
    failed = true;
}

bool DatabaseAdder::commitStepWhenDue()
{
    // The run's transaction is ended and begun again every two thousand records or every second,
    // whichever comes first: a run that dies loses at most the step it was in, and the library
    // afterwards holds the run's records up to there, the newest of them next to the file the run
    // died on.
    const auto now = juce::Time::getMillisecondCounter();
    if (sinceCommit++ == 0)
        lastCommit = now;   // a step's second counts from its first record
    if (sinceCommit < commitStepRecords && now - lastCommit < (juce::uint32) commitStepMilliseconds)
        return true;
    if (database != nullptr)
    {
        if (database->endTransaction() != 0)
            return false;
        committedCount = addedCount.load();
        database->beginTransaction();
    }
    sinceCommit = 0;
    lastCommit = now;
    return true;
}

void DatabaseAdder::run()
{
    // Batches are only appended while the thread runs and never removed before the destructor,
    // so an iterator stays valid once taken under the lock.
    std::list<QLScannerCollector::RecordMap>::iterator batch;
    bool haveBatch = false;
    {
        const std::lock_guard<QLBriefLock> sl (lock);
        haveBatch = ! batches.empty();
        if (haveBatch)
            batch = batches.begin();
    }

    while (! threadShouldExit())
    {
        if (haveBatch && ! batch->empty())
        {
            juce::Logger::writeToLog ("Adding Files to Database");
            // A file already in the library under the same library path is not added again: the
            // library is asked just before the records are written, a few dozen paths at a time,
            // and a path written meanwhile (two files under one library path) counts as there.
            std::vector<int> inLibrary;
            size_t lookedUpFrom = 0, position = 0;
            std::unordered_set<juce::String> writtenPaths;
            for (auto& entry : *batch)
            {
                if (threadShouldExit())
                    break;
                ++handledCount;
                const auto& libraryPath = entry.second.libraryPath;
                if (position == lookedUpFrom + inLibrary.size())
                {
                    lookedUpFrom = position;
                    juce::StringArray paths;
                    for (auto next = batch->find (entry.first); next != batch->end() && paths.size() < lookUpsTogether; ++next)
                        paths.add (next->second.libraryPath);
                    inLibrary = database != nullptr ? database->findRecIDsByFilePaths (paths) : std::vector<int> ((size_t) paths.size(), -1);
                }
                const bool known = inLibrary[position++ - lookedUpFrom] > 0;
                if (libraryPath.isNotEmpty() && (known || ! writtenPaths.insert (libraryPath).second))
                    continue;
                auto prepared = std::static_pointer_cast<QLDatabaseController::RecordPreparation> (std::move (entry.second.prepared));
                if (database != nullptr && database->addPreparedRecord (entry.second.record, std::move (prepared), false) <= 0)
                {
                    // What the step holds before this record is kept if it can still be.
                    if (database->endTransaction() == 0)
                        committedCount = addedCount.load();
                    stopAfterFailure (entry.first);
                    return;
                }
                ++addedCount;
                if (! commitStepWhenDue())
                {
                    stopAfterFailure (entry.first);
                    return;
                }
            }
            if (threadShouldExit())
                break;
            // The emptied batch stays in the list; its records are freed by releaseWritten.
            QLScannerCollector::RecordMap done;
            done.swap (*batch);
            const std::lock_guard<QLBriefLock> sl (lock);
            written.push_back (std::move (done));
        }

        {
            const std::lock_guard<QLBriefLock> sl (lock);
            if (haveBatch && std::next (batch) != batches.end())
            {
                ++batch;
                continue;
            }
            if (! haveBatch && ! batches.empty())
            {
                batch = batches.begin();
                haveBatch = true;
                continue;
            }
            if (finishing)
                break;
        }

        wait (1000);
        // Walk again from the first batch: written batches are empty and are passed over.
        const std::lock_guard<QLBriefLock> sl (lock);
        haveBatch = ! batches.empty();
        if (haveBatch)
            batch = batches.begin();
    }
}
