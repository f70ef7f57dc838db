#pragma once

// The suite's FUSE file system of one file whose reads wait in the kernel until the test lets them
// go (fixtures/QLStalledReadFS.c), mounted for a test, and the deadline that lets them go should a
// test still wait for them a minute on.

#include "QLTestSupport.h"
#include "ExternalTool.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace qlscantest
{
/** The fixture file system mounted on a folder of its own, holding one file (by default
    "stalled.wav") with the bytes of a source file. Destruction lets every read go and unmounts, whatever the test
    did before. */
class StalledMount
{
public:
    /** The file is named `name`; with `stallFrom` at 0 every read waits, else only those that
        reach byte `stallFrom` or beyond (the ones before answer at once). */
    StalledMount (const juce::File& place, const juce::File& source, const juce::String& name = "stalled.wav", juce::int64 stallFrom = 0)
        : folder (place.getChildFile ("mount")), release (place.getChildFile ("release"))
    {
        folder.createDirectory();
        if (::access ("/dev/fuse", R_OK | W_OK) != 0)
        {
            whyNot = "/dev/fuse cannot be opened here";
            return;
        }
        const auto program = juce::File (qltest::testPath ("binary")).getChildFile ("fixtures/QLStalledReadFS");
        juce::StringArray command { program.getFullPathName(), folder.getFullPathName(), release.getFullPathName(), name,
                                    source.getFullPathName() };
        if (stallFrom > 0)
            command.add ("--stall-from=" + juce::String (stallFrom));
        if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        {
            whyNot = "the file system program did not start: " + program.getFullPathName();
            return;
        }
        qltest::waitUntil ([this] { return isMounted() || ! process.isRunning(); });
        if (! isMounted())
            whyNot = "FUSE did not mount here: " + (process.isRunning() ? juce::String ("no mount within the deadline")
                                                                          : process.readAllProcessOutput().trim());
    }

    ~StalledMount()
    {
        letReadsGo();
        // A file still open (a job winding down) keeps the mount busy for a moment.
        if (isMounted() && ! qltest::waitUntil ([this] { return unmount ("-u"); }, 20.0))
            unmount ("-uz");
        if (process.isRunning() && ! process.waitForProcessToFinish (10000))
            process.kill();
    }

    bool isMounted() const
    {
        const auto mounts = juce::StringArray::fromLines (juce::File ("/proc/self/mounts").loadFileAsString());
        for (const auto& line : mounts)
            if (juce::StringArray::fromTokens (line, " ", {})[1] == folder.getFullPathName())
                return true;
        return false;
    }

    /** A read is waiting in the file system. */
    bool readIsHanging() const      { return juce::File (release.getFullPathName() + ".reading").exists(); }
    void letReadsGo()               { release.create(); }

    const juce::File folder;
    juce::String whyNot;

private:
    bool unmount (const char* option)
    {
        qltest::runExternalTool ({ "fusermount3", option, folder.getFullPathName() }, juce::ChildProcess::wantStdErr, 10000);
        return ! isMounted();
    }

    const juce::File release;
    juce::ChildProcess process;
};

/** Lets the reads go should the run still be going a minute on, so that a run that waits for
    the read ends (and fails the test) rather than hang it. */
class ReadReleaseDeadline
{
public:
    explicit ReadReleaseDeadline (StalledMount& m) : mount (m), watcher ([this]
    {
        std::unique_lock<std::mutex> sl (lock);
        if (! stop.wait_for (sl, qltest::waitDuration, [this] { return stopped; }))
        {
            fired = true;
            mount.letReadsGo();
        }
    }) {}

    ~ReadReleaseDeadline()
    {
        {
            const std::lock_guard<std::mutex> sl (lock);
            stopped = true;
        }
        stop.notify_all();
        watcher.join();
    }

    std::atomic<bool> fired { false };

private:
    StalledMount& mount;
    std::mutex lock;
    std::condition_variable stop;
    bool stopped = false;
    std::thread watcher;
};

} // namespace qlscantest
