#pragma once

#include "mysql/handler/QLMySQLWaveformBuilder.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <map>
#include <vector>

class QLMySQLController;

/**
    The server-side overview builder of a MySQL library: a thread pool whose jobs (one
    "waveformJob" per file) each find or build the file's overview as
    QLMySQLController::buildWaveform does (800 x 50 pictures in the waveform colour) and link it
    to the record. Decoding runs in parallel; only the statements take the mysql lock in turn.

    Each statement is a turn under the mysql lock for every thread, so the statements that every
    file would make alone are shared: the first job to need a lookup looks up its path together
    with the next queued ones in one statement, and the links that the threads finish meanwhile
    go to the server in one statement (QLMySQLController::setWaveformLinks). Two jobs of one path
    build it once: the second is linked by the first.

    A job that builds hands its overview to whichever thread writes next and goes on with its
    next file; the pool counts as busy until the overview is written and linked.

    The controller must outlive the pool. Deleting the pool drops the jobs that have not started
    and waits, without a time limit, for the running ones and the overviews handed over.
*/
class QLMySQLWaveformPool : public QLMySQLWaveformBuilder
{
public:
    QLMySQLWaveformPool (QLMySQLController& controller, int numberOfThreads);
    ~QLMySQLWaveformPool() override;

    /** Queues a job when the record id is above 0 and the file exists. */
    void addFile (int recID, const juce::File& file) override;
    /** The jobs still to run and the overviews handed over but not written yet. */
    int getNumPendingJobs() const override;

    /** The jobs queued since construction. */
    int getNumJobsQueued() const noexcept  { return jobsQueued; }
    int getNumThreads() const noexcept     { return pool.getNumThreads(); }

    /** The colour of the server's overview pictures. */
    static juce::Colour waveformColour()  { return juce::Colour (0xff555555); }

    /** For the jobs: the overview id stored for the path (0 when none is, -1 when the lookup
        could not be prepared), found with the paths queued after it when it is not known yet. */
    int findStoredWaveform (const juce::String& path);
    /** For the jobs: true when the caller is to build the path; false when another job builds
        it now, which then links the record too. */
    bool claimBuild (const juce::String& path, int recID);
    /** For the jobs: builds the claimed path and hands its overview over to be written and
        linked to the record, without waiting for the write. */
    void handOver (const juce::String& path, int recID);

private:
    /** The records of other jobs that came for the path while it was built, to link to its new
        overview (0: none was stored); the id answers the pool's later jobs. */
    std::vector<int> finishBuild (const juce::String& path, int waveformID);

    QLMySQLController& controller;
    int jobsQueued = 0;
    // Taken before the mysql lock; stateLock is taken last and held only briefly.
    juce::CriticalSection lookupLock, stateLock;
    std::deque<juce::String> notLookedUp;
    std::map<juce::String, int> stored;
    std::map<juce::String, std::vector<int>> waiting;
    // Overviews handed over and not written yet; the destructor waits for them.
    mutable std::mutex handedMutex;
    std::condition_variable allWritten;
    int handed = 0;
    mutable juce::ThreadPool pool;

    JUCE_DECLARE_NON_COPYABLE (QLMySQLWaveformPool)
};
