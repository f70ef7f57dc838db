// A scan cancelled while one file's read hangs in the kernel, as on a network mount that stopped
// answering: the file lies on a FUSE file system of the suite's own (fixtures/QLStalledReadFS.c)
// whose reads wait until the test lets them go. The run ends two seconds after the Cancel with
// the records written before, the program goes on, and the late job, once its read returns,
// writes nothing.
#include "../ScanningTestSupport.h"
#include "../StalledMount.h"

#include "ExternalTool.h"
#include "QLTestChild.h"

#include "scanning/dialogs/QLFileScannerDialog.h"

#include <condition_variable>
#include <iostream>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace
{
using StalledReadScanTest = qlscantest::ImportFixture;
using qlscantest::StalledMount;
using qlscantest::ReadReleaseDeadline;

/** Presses Cancel in the run's progress window once a read hangs and the run has written the
    records of the earlier files (a Cancel drops those still waiting for the library). */
struct CancelOnceReadHangs : public juce::Timer
{
    CancelOnceReadHangs (QLScannerDialog& d, const StalledMount& m, int written) : dialog (d), mount (m), recordsWritten (written)
    {
        startTimer (5);
    }
    ~CancelOnceReadHangs() override  { stopTimer(); }

    void timerCallback() override
    {
        auto* window = dialog.getProgressWindow();
        if (window != nullptr && window->isCurrentlyModal() && mount.readIsHanging() && dialog.getAddedCount() >= recordsWritten)
        {
            stopTimer();
            pressed = true;
            window->exitModalState (0);
        }
    }

    QLScannerDialog& dialog;
    const StalledMount& mount;
    const int recordsWritten;
    bool pressed = false;
};

/** The clock a run counts its Cancel's grace on, moved by the test alone: it stands still until
    the grace has begun (the run has read it), moves to 1.9 s on, stays there while the run reads
    it twice more (it still waits for the jobs then), and moves to 2.1 s on. */
struct GraceClockMovedByTheTest : public juce::Timer
{
    explicit GraceClockMovedByTheTest (QLScannerDialog& dialog)
    {
        dialog.setGraceClock ([this] { ++reads; return now.load(); });
        startTimer (5);
    }
    ~GraceClockMovedByTheTest() override  { stopTimer(); }

    void timerCallback() override
    {
        const int seen = reads.load();
        if (readsWhenMovedShort == 0 && seen > 0)
        {
            readsWhenMovedShort = seen;
            now = start + 1900;
        }
        else if (readsWhenMovedShort > 0 && seen >= readsWhenMovedShort + 2)
        {
            waitedShortOfTheGrace = true;
            now = start + 2100;
            stopTimer();
        }
    }

    static constexpr juce::uint32 start = 1000;
    std::atomic<juce::uint32> now { start };
    std::atomic<int> reads { 0 };
    int readsWhenMovedShort = 0;
    bool waitedShortOfTheGrace = false;
};

juce::String libraryQuery (const juce::File& library, const juce::String& sql)
{
    const auto run = qltest::runExternalTool ({ "sqlite3", library.getFullPathName(), sql }, juce::ChildProcess::wantStdOut, 60000);
    return run.finished && run.exitCode == 0 ? run.output.trim() : "<sqlite3 failed>";
}

const char* const storedNames = "SELECT group_concat (Filename) FROM (SELECT Filename FROM Vorlanmetadata ORDER BY Filename)";
}

TEST_F (StalledReadScanTest, CancelEndsARunWhoseReadHangsKeepsTheEarlierRecordsAndTheLateJobWritesNothing)
{
    const auto earlier = files.child ("Earlier");
    for (auto* name : { "a.wav", "b.wav", "c.wav" })
        qlscantest::writeWav (earlier.getChildFile (name), 1000);
    // The hung file is a sound the gateway reads once its read returns.
    StalledMount mount (files.child ("Stalled"), qlscantest::writeWav (files.child ("source/late.wav"), 1000));
    if (! mount.isMounted())
        GTEST_SKIP() << mount.whyNot;
    const auto library = support.child ("Databases/Imports.sqlite");

    {
        // The folders are walked one after the other: the earlier one's records are written
        // before the mount's file is read. The Cancel waits two seconds for the hung read, on a
        // clock that only the test moves.
        ReadReleaseDeadline deadline (mount);
        qlscantest::LogViewerCloser closer;
        QLFileScannerDialog dialog (controller.get(), { earlier.getFullPathName(), mount.folder.getFullPathName() }, false);
        GraceClockMovedByTheTest clock (dialog);
        CancelOnceReadHangs cancel (dialog, mount, 3);
        dialog.runScan();
        EXPECT_TRUE (cancel.pressed);
        EXPECT_TRUE (clock.waitedShortOfTheGrace) << "the run gave up on the read before two seconds";
        EXPECT_FALSE (deadline.fired) << "the run waited for the hung read past two seconds";
    }
    EXPECT_TRUE (mount.readIsHanging());
    EXPECT_EQ (QLScannerDialog::abandonedPoolsInProgress(), 1);
    EXPECT_EQ (controller->ends.load(), controller->begins.load());
    EXPECT_EQ (libraryQuery (library, storedNames), "a.wav,b.wav,c.wav");

    // The program goes on while the read still hangs: another run reads and writes as ever.
    const auto later = files.child ("Later");
    qlscantest::writeWav (later.getChildFile ("d.wav"), 1000);
    {
        QLFileScannerDialog dialog (controller.get(), { later.getFullPathName() }, false);
        EXPECT_TRUE (dialog.runScan());
    }
    EXPECT_EQ (libraryQuery (library, storedNames), "a.wav,b.wav,c.wav,d.wav");

    // Once the read returns, the late job drops what it read and its pool goes.
    mount.letReadsGo();
    EXPECT_TRUE (qltest::waitUntil ([] { return QLScannerDialog::abandonedPoolsInProgress() == 0; }));
    EXPECT_EQ (libraryQuery (library, storedNames), "a.wav,b.wav,c.wav,d.wav");
    EXPECT_EQ (controller->getTotalRecordCount(), 4);
    EXPECT_FALSE (importLog().contains ("stalled.wav"));
}

// Scans the folder arguments[2] into the library arguments[1] (support folder arguments[0]),
// cancels once a read hangs, then ends the process as the program's exit does.
QLTEST_CHILD_PROCESS (cancelledScanLeavingAHungRead)
{
    const qlscantest::ChildScanEnvironment environment { juce::File (arguments[0]) };
    QLSQLiteController controller;
    if (! controller.openDatabaseFile (juce::File (arguments[1])).wasOk())
        return 2;
    {
        QLFileScannerDialog dialog (&controller, { arguments[2] }, false);
        bool pressed = false;
        std::function<void()> press = [&]
        {
            auto* window = dialog.getProgressWindow();
            if (window != nullptr && window->isCurrentlyModal() && juce::File (arguments[3] + ".reading").exists())
            {
                pressed = true;
                window->exitModalState (0);
            }
            else if (! pressed)
            {
                juce::Timer::callAfterDelay (5, press);
            }
        };
        juce::Timer::callAfterDelay (5, press);
        dialog.runScan();
    }
    std::cout << "run ended, pools left " << QLScannerDialog::abandonedPoolsInProgress() << std::endl;
    std::cout << (QLScannerDialog::waitForAbandonedPools (300) ? "pools gone" : "pools left behind") << std::endl;
    return 0;
}

TEST_F (StalledReadScanTest, TheProgramExitsWhileACancelledRunsReadStillHangs)
{
    StalledMount mount (files.child ("Stalled"), qlscantest::writeWav (files.child ("source/late.wav"), 1000));
    if (! mount.isMounted())
        GTEST_SKIP() << mount.whyNot;
    const auto library = support.child ("Databases/Imports.sqlite");
    controller.reset();   // the child alone has the library open

    qltest::ChildProcess child ("cancelledScanLeavingAHungRead", { support.get().getFullPathName(), library.getFullPathName(),
                                                                   mount.folder.getFullPathName(),
                                                                   mount.folder.getSiblingFile ("release").getFullPathName() });
    ASSERT_TRUE (child.isStarted());
    juce::StringArray lines;
    for (juce::String line; child.readLine (line, qltest::waitMilliseconds);)
        lines.add (line);
    // Neither a hang nor a crash: the process ends by itself while the read still hangs (the
    // kernel interrupts it only as the process goes).
    EXPECT_EQ (lines.joinIntoString ("\n"), "run ended, pools left 1\npools left behind");
    EXPECT_EQ (child.waitForExit (qltest::waitMilliseconds), 0);
}
