#pragma once

#include "QLJuce.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace qltest
{
/** What a program run by runExternalTool printed and how it ended. */
struct ExternalToolRun
{
    bool started = false, finished = false;
    int exitCode = -1;
    juce::String output;
};

/** Runs a program no one here wrote (a reader such as ffprobe, mutagen or metaflac, or a maker
    of input files such as ffmpeg, lame, sox or flac) and collects what it prints on the chosen
    streams, waiting at most the deadline; a program still running then is killed. A program that
    is missing does not start, which a test counts as a failure: the test script installs them. */
inline ExternalToolRun runExternalTool (const juce::StringArray& arguments, int streams = juce::ChildProcess::wantStdOut,
                                        int deadlineMilliseconds = 60000)
{
    ExternalToolRun run;
    juce::ChildProcess process;
    run.started = process.start (arguments, streams);
    if (! run.started)
        return run;

    // The reads block until the program writes or ends; a watchdog ends it at the deadline.
    std::mutex lock;
    std::condition_variable done;
    bool ended = false, killed = false;
    std::thread watchdog ([&]
    {
        std::unique_lock<std::mutex> l (lock);
        if (! done.wait_for (l, std::chrono::milliseconds (deadlineMilliseconds), [&] { return ended; }))
        {
            killed = true;
            process.kill();
        }
    });

    juce::MemoryOutputStream output;
    char buffer[8192];
    for (int n; (n = process.readProcessOutput (buffer, sizeof (buffer))) > 0;)
        output.write (buffer, (size_t) n);
    // The wait reaps the program and keeps its exit code; asking whether it runs once more would
    // find it gone and have the framework record 0 in place of the code.
    const bool exited = process.waitForProcessToFinish (deadlineMilliseconds);
    {
        const std::lock_guard<std::mutex> l (lock);
        ended = true;
    }
    done.notify_all();
    watchdog.join();

    run.output = juce::String::fromUTF8 (static_cast<const char*> (output.getData()), (int) output.getDataSize());
    if (killed || ! exited)
        return run;
    run.finished = true;
    run.exitCode = (int) process.getExitCode();
    return run;
}

/** runExternalTool for a maker or judge of a test's files: true when the program ran to a 0 exit,
    else false and a test failure naming the command and what it printed. What it printed also
    goes to output when one is given. */
inline bool runToolOrFail (const juce::StringArray& arguments, juce::String* output = nullptr,
                           int deadlineMilliseconds = 60000)
{
    const auto result = runExternalTool (arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr,
                                         deadlineMilliseconds);
    if (output != nullptr)
        *output = result.output;
    const bool succeeded = result.finished && result.exitCode == 0;
    if (! succeeded)
        ADD_FAILURE() << arguments.joinIntoString (" ") << " failed: " << result.output;
    return succeeded;
}
}
