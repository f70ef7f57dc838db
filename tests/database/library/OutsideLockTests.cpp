// The tests' outside lock holder (tests/common/QLOutsideLock.h) leaves no process behind: not when
// it is released, and not when the test process holding it dies.
#include "LibraryTestSupport.h"

#include "ExternalTool.h"
#include "QLOutsideLock.h"
#include "QLTestChild.h"

#include <algorithm>
#include <csignal>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

namespace
{
/** Every process whose chain of parents leads to the given one, found through /proc, except
    those given (what the test process ran before, such as its home's watcher). */
std::vector<pid_t> descendantsOf (pid_t ancestor, const std::vector<pid_t>& except = {})
{
    std::vector<std::pair<pid_t, pid_t>> parents;
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        const auto pid = entry.getFile().getFileName().getIntValue();
        std::ifstream stat ("/proc/" + std::to_string (pid) + "/stat");
        std::string line;
        if (pid <= 0 || ! std::getline (stat, line) || line.rfind (')') == std::string::npos)
            continue;
        std::istringstream rest (line.substr (line.rfind (')') + 2));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        parents.emplace_back (pid, parent);
    }

    std::vector<pid_t> found { ancestor };
    for (size_t i = 0; i < found.size(); ++i)
        for (const auto& [pid, parent] : parents)
            if (parent == found[i])
                found.push_back (pid);
    found.erase (found.begin());
    found.erase (std::remove_if (found.begin(), found.end(), [&] (pid_t pid) { return std::find (except.begin(), except.end(), pid) != except.end(); }),
                 found.end());
    return found;
}

bool isRunning (pid_t pid)
{
    // A zombie is gone for this purpose: it holds nothing and its parent reaps it.
    std::ifstream stat ("/proc/" + std::to_string (pid) + "/stat");
    std::string line;
    return std::getline (stat, line) && line.rfind (')') != std::string::npos && line[line.rfind (')') + 2] != 'Z';
}

/** Whether the file's write lock is free: sqlite3 writes it without waiting. */
bool lockIsFree (const juce::File& file)
{
    const auto run = qltest::runExternalTool ({ "sqlite3", file.getFullPathName(), "CREATE TABLE IF NOT EXISTS t (a); INSERT INTO t VALUES (1);" },
                                              juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
    return run.finished && run.exitCode == 0 && ! run.output.contains ("locked");
}
}

QLTEST_CHILD_PROCESS (outsideLockHolder)
{
    qltest::OutsideLock lock { juce::File (arguments[0]) };
    std::cout << (lock.held ? "held" : "not held") << std::endl;
    juce::Thread::sleep (600000);
    return 0;
}

TEST (OutsideLock, ReleasedOrLeftByADyingTestItEndsEveryProcessItStarted)
{
    qltest::TempFolder folder;
    const auto file = folder.child ("locked.sqlite");
    ASSERT_TRUE (lockIsFree (file));
    const auto before = descendantsOf (getpid());

    {
        qltest::OutsideLock lock (file);
        ASSERT_TRUE (lock.held);
        const auto started = descendantsOf (getpid(), before);
        ASSERT_FALSE (started.empty());
        lock.release();
        for (const auto pid : started)
            EXPECT_FALSE (isRunning (pid)) << "process " << pid << " outlived the release";
        EXPECT_TRUE (lockIsFree (file));
    }

    // A test process that dies holding the lock: the holder ends by itself and frees the file.
    qltest::ChildProcess test ("outsideLockHolder", { file.getFullPathName() });
    ASSERT_TRUE (test.isStarted());
    juce::String line;
    ASSERT_TRUE (test.readLine (line, qltest::waitMilliseconds));
    ASSERT_EQ (line, "held");
    std::vector<pid_t> started;
    ASSERT_TRUE (qltest::waitUntil ([&]
    {
        started = descendantsOf (getpid(), before);
        return started.size() >= 2;   // the test process and its holder
    }));
    EXPECT_TRUE (test.kill());
    EXPECT_TRUE (qltest::waitUntil ([&]
    {
        for (const auto pid : started)
            if (isRunning (pid))
                return false;
        return true;
    })) << "the holder outlived the test process that held it";
    EXPECT_TRUE (lockIsFree (file));
}
