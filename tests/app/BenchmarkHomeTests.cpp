// A benchmark program's own home (bench/common/BenchHome.cpp) goes when the program ends, also
// when it ends without its static objects' destruction: killed, it leaves neither the home in
// the temporary folder nor the process that removes it.
#include "QLScopedEnvironment.h"
#include "QLTestSupport.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
/** Whether a process runs the executable (a zombie runs nothing). */
bool anyProcessRuns (const juce::File& executable)
{
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        const auto process = entry.getFile();
        if (process.getFileName().getIntValue() > 0 && process.getChildFile ("exe").getLinkedTarget() == executable
            && ! process.getChildFile ("stat").loadFileAsString().fromLastOccurrenceOf (")", false, false).trim().startsWith ("Z"))
            return true;
    }
    return false;
}

/** Sends the signal to every process that runs the executable, as a kill by the program's name
    does (pkill -f, killall): the process that removes the home runs it too. */
int signalEveryProcessOf (const juce::File& executable, int signalNumber)
{
    int signalled = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        const auto process = entry.getFile();
        const int pid = process.getFileName().getIntValue();
        if (pid > 0 && process.getChildFile ("exe").getLinkedTarget() == executable && ::kill (pid, signalNumber) == 0)
            ++signalled;
    }
    return signalled;
}
}

TEST (BenchmarkHome, AKilledBenchmarkLeavesNeitherItsHomeNorAProcess)
{
    const auto benchmark = juce::File (qltest::testPath ("binary")).getChildFile ("../../bench/freetype/bench_freetype");
    ASSERT_TRUE (benchmark.existsAsFile()) << benchmark.getFullPathName();

    // Killed on its own, or told to end along with every other process of its name.
    for (const bool byName : { false, true })
    {
        SCOPED_TRACE (byName ? "every process of its name terminated" : "the benchmark killed");
        qltest::TempFolder temporary;
        auto homes = [&] { return temporary.get().findChildFiles (juce::File::findDirectories, false, "qlbench-home-*"); };

        juce::ChildProcess program;
        {
            const qltest::ScopedEnvironment tmpdir ("TMPDIR", temporary.get().getFullPathName());
            // Started as from a shell: the benchmark names its channels' events itself.
            const qltest::ScopedEnvironment untagged ("QL_SHM_EVENT_TAG", nullptr);
            // Far more labels than it draws before the kill.
            ASSERT_TRUE (program.start (juce::StringArray { benchmark.getFullPathName(), "100000000" }, 0));
        }
        ASSERT_TRUE (qltest::waitUntil ([&] { return homes().size() == 1; })) << "the benchmark made no home";
        EXPECT_TRUE (program.isRunning());

        // The wake-up events a channel of the benchmark would leave in /dev/shm when killed, named
        // with its tag, the home's name.
        const auto events = juce::File ("/dev/shm").getChildFile ("sem.WDL_SHM_" + juce::String ((int) ::getuid()) + "_QLBenchRoundTrip."
                                                                 + homes()[0].getFileName() + ".1");
        ASSERT_TRUE (events.replaceWithText ("event")) << events.getFullPathName();

        if (byName)
            EXPECT_GE (signalEveryProcessOf (benchmark.getLinkedTarget(), SIGTERM), 2) << "the benchmark and its home's remover";
        else
            ASSERT_TRUE (program.kill());
        program.waitForProcessToFinish (qltest::waitMilliseconds);

        EXPECT_TRUE (qltest::waitUntil ([&] { return homes().isEmpty(); })) << homes()[0].getFullPathName();
        EXPECT_TRUE (qltest::waitUntil ([&] { return ! events.exists(); })) << events.getFullPathName();
        events.deleteFile();
        EXPECT_TRUE (qltest::waitUntil ([&] { return ! anyProcessRuns (benchmark.getLinkedTarget()); })) << "a process of the benchmark stays";
    }
}

TEST (BenchmarkHome, TheMariaDBServerOfAKilledRunGoesWithIt)
{
    // A benchmark starts its own server through the tests' script naming itself as the process
    // the server goes with; here a sleeping process stands for the benchmark, and is killed.
    qltest::TempFolder temporary;
    const pid_t owner = ::fork();
    if (owner == 0)
    {
        ::execlp ("sleep", "sleep", "600", (char*) nullptr);
        ::_exit (127);
    }
    ASSERT_GT (owner, 0);
    const auto ownerPid = juce::String ((int) owner);
    const auto endOwner = [owner] { ::kill (owner, SIGKILL); ::waitpid (owner, nullptr, 0); };

    const auto runs = temporary.get().getChildFile ("mariadb-runs");
    juce::ChildProcess script;
    {
        const qltest::ScopedEnvironment tmpdir ("TMPDIR", temporary.get().getFullPathName());
        const qltest::ScopedEnvironment stopWith ("QL_MARIADB_STOP_WITH", ownerPid);
        ASSERT_TRUE (script.start (juce::StringArray { "bash", qltest::testPath ("source") + "/../common/mariadb-test-server.sh", "start",
                                                       runs.getFullPathName() }, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
    }
    const auto said = script.readAllProcessOutput();
    if (! script.waitForProcessToFinish (qltest::waitMilliseconds) || script.getExitCode() != 0)
    {
        endOwner();
        FAIL() << "the test server did not start: " << said;
    }

    const auto entries = runs.findChildFiles (juce::File::findFiles, false);
    ASSERT_EQ (entries.size(), 1);
    const juce::File folder (entries[0].loadFileAsString().trim());
    const auto serverPid = folder.getChildFile ("pid").loadFileAsString().trim().getIntValue();
    ASSERT_GT (serverPid, 0);
    EXPECT_EQ (::kill (serverPid, 0), 0) << "the server runs";

    // A benchmark's home, which holds the server's folder, goes with it at once.
    endOwner();
    folder.deleteRecursively();

    EXPECT_TRUE (qltest::waitUntil ([&] { return ::kill (serverPid, 0) != 0; })) << "the server outlived its run";
    EXPECT_TRUE (qltest::waitUntil ([&] { return ! entries[0].exists(); })) << entries[0].getFullPathName();
    if (::kill (serverPid, 0) == 0)
        ::kill (serverPid, SIGKILL);
}
