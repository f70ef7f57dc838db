#include "mysql/controller/QLMySQLWaveformPool.h"

#include "mysql/controller/QLMySQLController.h"

namespace
{
/** One file's overview: found (or built) on the server, then linked to the record. A job that
    builds nothing leaves the record's link as it was. */
class QLMySQLWaveformJob : public juce::ThreadPoolJob
{
public:
    QLMySQLWaveformJob (int recordID, const juce::String& filePath, QLMySQLController& owner, QLMySQLWaveformPool& jobsPool)
        : juce::ThreadPoolJob ("waveformJob"), recID (recordID), path (filePath), controller (owner), pool (jobsPool)
    {
    }

    JobStatus runJob() override
    {
        const auto waveformID = pool.findStoredWaveform (path);

        if (waveformID == 0)
        {
            if (! pool.claimBuild (path, recID))
                return jobHasFinished;   // the job building this path links this record too

            // The overview goes to whichever thread writes next, which links this record and
            // those of the same path that came meanwhile in the turn that stores it; this
            // thread goes on with its next file.
            pool.handOver (path, recID);
            return jobHasFinished;
        }

        if (waveformID > 0)
            controller.setWaveformLinks ({ { waveformID, recID } });

        return jobHasFinished;
    }

private:
    const int recID;
    const juce::String path;
    QLMySQLController& controller;
    QLMySQLWaveformPool& pool;
};

constexpr int pathsPerLookup = 64;
}

QLMySQLWaveformPool::QLMySQLWaveformPool (QLMySQLController& owner, int numberOfThreads)
    : controller (owner), pool (juce::jmax (1, numberOfThreads))
{
}

QLMySQLWaveformPool::~QLMySQLWaveformPool()
{
    // The jobs not started are dropped; the running ones finish their file, and the overviews
    // handed over are written (the callbacks of their writes reach this pool).
    pool.removeAllJobs (false, -1);

    std::unique_lock<std::mutex> held (handedMutex);
    allWritten.wait (held, [this] { return handed == 0; });
}

void QLMySQLWaveformPool::handOver (const juce::String& path, int recID)
{
    {
        const std::lock_guard<std::mutex> held (handedMutex);
        ++handed;
    }

    const auto written = [this]
    {
        const std::lock_guard<std::mutex> held (handedMutex);
        --handed;
        allWritten.notify_all();
    };

    const auto queued = controller.handUnstoredWaveform (path, 800, 50, waveformColour(), { recID }, [this, path, written] (int waveformID)
    {
        auto records = finishBuild (path, waveformID);
        written();
        return records;
    });

    if (! queued)
    {
        finishBuild (path, 0);   // nothing stored: the records that came meanwhile stay unlinked
        written();
    }
}

void QLMySQLWaveformPool::addFile (int recID, const juce::File& file)
{
    if (recID <= 0 || ! file.existsAsFile())
        return;

    const auto path = file.getFullPathName();
    {
        const juce::ScopedLock sl (stateLock);
        if (stored.find (path) == stored.end())
            notLookedUp.push_back (path);
    }

    pool.addJob (new QLMySQLWaveformJob (recID, path, controller, *this), true);
    ++jobsQueued;
}

int QLMySQLWaveformPool::getNumPendingJobs() const
{
    const std::lock_guard<std::mutex> held (handedMutex);
    return pool.getNumJobs() + handed;
}

int QLMySQLWaveformPool::findStoredWaveform (const juce::String& path)
{
    {
        const juce::ScopedLock sl (stateLock);
        if (const auto found = stored.find (path); found != stored.end())
            return found->second;
    }

    // One lookup at a time: the jobs behind it find their paths answered by it.
    const juce::ScopedLock lookingUp (lookupLock);
    juce::StringArray batch;
    {
        const juce::ScopedLock sl (stateLock);
        if (const auto found = stored.find (path); found != stored.end())
            return found->second;

        batch.add (path);
        while (! notLookedUp.empty() && batch.size() < pathsPerLookup)
        {
            const auto next = notLookedUp.front();
            notLookedUp.pop_front();
            if (stored.find (next) == stored.end())
                batch.addIfNotAlreadyThere (next);
        }
    }

    std::map<juce::String, int> ids;
    if (! controller.findStoredWaveforms (batch, ids))
        return -1;

    const juce::ScopedLock sl (stateLock);
    for (const auto& looked : batch)
    {
        const auto found = ids.find (looked);
        stored.emplace (looked, found != ids.end() ? found->second : 0);
    }
    return stored[path];
}

bool QLMySQLWaveformPool::claimBuild (const juce::String& path, int recID)
{
    const juce::ScopedLock sl (stateLock);
    if (const auto building = waiting.find (path); building != waiting.end())
    {
        building->second.push_back (recID);
        return false;
    }

    waiting[path] = {};
    return true;
}

std::vector<int> QLMySQLWaveformPool::finishBuild (const juce::String& path, int waveformID)
{
    const juce::ScopedLock sl (stateLock);
    stored[path] = juce::jmax (0, waveformID);

    std::vector<int> records;
    if (const auto building = waiting.find (path); building != waiting.end())
    {
        records.swap (building->second);
        waiting.erase (building);
    }
    return records;
}
