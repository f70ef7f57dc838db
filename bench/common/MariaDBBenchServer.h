#pragma once

#include "QLJuce.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace qlbench
{
/**
    The MariaDB server a benchmark runs against: the one QL_TEST_MARIADB_SOCKET names, or else a
    throwaway server of its own, started with tests/common/mariadb-test-server.sh in a folder of
    the run (and stopped with it), so that two runs never share a server.
*/
class MariaDBBenchServer
{
public:
    explicit MariaDBBenchServer (const juce::File& runFolder)
        : runs (runFolder.getChildFile ("mariadb-runs"))
    {
        socket = juce::SystemStats::getEnvironmentVariable ("QL_TEST_MARIADB_SOCKET", {});
        if (socket.isNotEmpty())
            return;

        if (script ("start"))
        {
            const auto entry = runs.getChildFile (juce::String ((int) getpid()));
            const auto folder = entry.loadFileAsString().trim();
            if (folder.isNotEmpty())
                socket = folder + "/sock";
        }

        started = socket.isNotEmpty();
        if (! started)
            std::printf ("the benchmark's MariaDB server did not start\n");
    }

    ~MariaDBBenchServer()
    {
        if (started)
            script ("stop");
    }

    /** The server's socket; empty when there is none. */
    juce::String socket;

private:
    bool script (const char* command)
    {
        // The server goes with this process however it ends, a kill too (the script's watcher).
        ::setenv ("QL_MARIADB_STOP_WITH", std::to_string ((long) getpid()).c_str(), 1);
        juce::ChildProcess child;
        if (! child.start (juce::StringArray { "bash", QL_MARIADB_SCRIPT, command, runs.getFullPathName() }, juce::ChildProcess::wantStdOut))
            return false;
        child.readAllProcessOutput();
        return child.waitForProcessToFinish (180000) && child.getExitCode() == 0;
    }

    juce::File runs;
    bool started = false;
};
}
