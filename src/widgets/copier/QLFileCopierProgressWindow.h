#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>
#include <functional>

class QLCFDictionary;

/**
    The scripted file copier: runs a selection of library records through a Lua script, record by
    record, and runs the copy or conversion jobs the script hands back on a pool of worker
    threads, while a progress window shows the queue. The script writes the run's log through the
    process logger, which the caller makes for the run first (`QLLuaProcessLogger::getOrCreate`)
    and reads afterwards. The mirror command is its user.

    `run` is the body of a juce::ThreadWithProgressWindow and runs on that window's thread; the
    Lua state it makes is used only there.
*/
class QLFileCopierProgressWindow
{
public:
    /** What the copier asks of its caller, from the copier's thread; both must be set. */
    struct Callbacks
    {
        /** The stored path of the record's file. */
        std::function<juce::String (int recordIndex)> getFilePath;
        /** The record's metadata, or null (the flag is always false here). */
        std::function<boost::shared_ptr<QLCFDictionary> (int recordIndex, bool flag)> getMetadata;
    };

    /** What a run reports of itself when asked (benchmarks): the time the loop waited for the
        pool (while it held more than maxJobsInPool jobs, and for the last jobs at the end). */
    struct Statistics
    {
        double idleSeconds = 0.0;
    };

    /** Runs `chunk`, then `processFile` (path, metadata) for each set bit of the selection, and
        waits for the jobs. Script errors end the run with an "ERROR" alert; Cancel in the window
        ends it after the current record. Waiting jobs are dropped, running ones awaited. */
    static void run (juce::ThreadWithProgressWindow& window, const juce::String& chunk, const Callbacks& callbacks,
                     const juce::BigInteger& selection, const juce::File& exportFolder, bool useMP3, bool embedMetadata,
                     const juce::ValueTree& transferPrefs, Statistics* statistics = nullptr);

    /** The number of worker threads for the script's (or the preferences') wish: at most twice
        the processors held between 2 and 16, and at least one, so a run always makes progress. */
    static int threadCountFor (int cpuCount, int numProcessors);

    /** The window's status text. */
    static juce::String statusText (int jobsInQueue, int total, int processed, juce::int64 bytesFree);

    /** More jobs than this waiting or running make the loop idle until the pool drains. */
    static constexpr int maxJobsInPool = 99;
};
