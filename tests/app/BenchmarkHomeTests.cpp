// A benchmark program's own home (bench/common/BenchHome.cpp) goes when the program ends, also
// when it ends without its static objects' destruction: killed, it leaves neither the home in
// the temporary folder nor the process that removes it.
#include "QLScopedEnvironment.h"
#include "QLTestSupport.h"

#include <csignal>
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
}

TEST (BenchmarkHome, AKilledBenchmarkLeavesNeitherItsHomeNorAProcess)
{
    const auto benchmark = juce::File (qltest::testPath ("binary")).getChildFile ("../../bench/freetype/bench_freetype");
    ASSERT_TRUE (benchmark.existsAsFile()) << benchmark.getFullPathName();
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

    ASSERT_TRUE (program.kill());
    program.waitForProcessToFinish (qltest::waitMilliseconds);

    EXPECT_TRUE (qltest::waitUntil ([&] { return homes().isEmpty(); })) << homes()[0].getFullPathName();
    EXPECT_TRUE (qltest::waitUntil ([&] { return ! events.exists(); })) << events.getFullPathName();
    events.deleteFile();
    EXPECT_TRUE (qltest::waitUntil ([&] { return ! anyProcessRuns (benchmark.getLinkedTarget()); })) << "a process of the benchmark stays";
}
