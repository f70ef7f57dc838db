#pragma once

#include "mysql/handler/QLMySQLWaveformBuilder.h"

class QLMySQLController;

/**
    The server-side overview builder of a MySQL library: a thread pool whose jobs (one
    "waveformJob" per file) each build the file's overview with QLMySQLController::buildWaveform
    (800 x 50 pictures in the waveform colour) and link it to the record. Decoding runs in
    parallel; only the statements take the mysql lock in turn.

    The controller must outlive the pool. Deleting the pool drops the jobs that have not started
    and waits, without a time limit, for the running ones.
*/
class QLMySQLWaveformPool : public QLMySQLWaveformBuilder
{
public:
    QLMySQLWaveformPool (QLMySQLController& controller, int numberOfThreads);
    ~QLMySQLWaveformPool() override;

    /** Queues a job when the record id is above 0 and the file exists. */
    void addFile (int recID, const juce::File& file) override;
    int getNumPendingJobs() const override;

    /** The jobs queued since construction. */
    int getNumJobsQueued() const noexcept  { return jobsQueued; }
    int getNumThreads() const noexcept     { return pool.getNumThreads(); }

    /** The colour of the server's overview pictures. */
    static juce::Colour waveformColour()  { return juce::Colour (0xff555555); }

private:
    QLMySQLController& controller;
    int jobsQueued = 0;
    mutable juce::ThreadPool pool;

    JUCE_DECLARE_NON_COPYABLE (QLMySQLWaveformPool)
};
