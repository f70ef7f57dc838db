// A scan into a library whose disk fills midway: the run stops at the first write that fails,
// tells the user once (the library and the disk's condition), logs it once, and the library keeps
// the records committed before, whole. The disk is a small tmpfs the test mounts (a file-size
// limit where mounting is refused); sqlite3 judges the file.
#include "../ScanningTestSupport.h"

#include "ExternalTool.h"
#include "QLOutsideLock.h"
#include "QLScopedFileSizeLimit.h"
#include "QLScopedSmallFilesystem.h"

#include "scanning/dialogs/DatabaseAdder.h"
#include "scanning/dialogs/QLFileScannerDialog.h"

namespace
{
using FullDiskScanTest = qlscantest::ImportFixture;

juce::String sqlite3Says (const juce::File& library, const juce::String& sql)
{
    const auto run = qltest::runExternalTool ({ "sqlite3", library.getFullPathName(), sql }, juce::ChildProcess::wantStdOut, 60000);
    return run.finished && run.exitCode == 0 ? run.output.trim() : "<sqlite3 failed>";
}
}

TEST_F (FullDiskScanTest, TheScanStopsAtTheFirstFailedWriteSaysSoOnceAndKeepsWhatWasCommitted)
{
    // Four of the scan's commit steps: the disk fills in the second or third.
    const int fileCount = 4 * DatabaseAdder::commitStepRecords;
    const auto folder = files.child ("Sounds");
    for (int i = 0; i < fileCount; ++i)
        qlscantest::writeWav (folder.getChildFile ("take" + juce::String (i) + ".wav"), 64);

    const auto made = support.child ("Databases").getChildFile ("Imports.sqlite");
    controller.reset();

    // What one step's records take in the library: a copy on the ordinary disk is given one.
    juce::int64 stepBytes = 0;
    {
        const auto stepFolder = files.child ("One step");
        for (int i = 0; i < DatabaseAdder::commitStepRecords; ++i)
            qlscantest::writeWav (stepFolder.getChildFile ("take" + juce::String (i) + ".wav"), 64);
        const auto measured = files.child ("Measured").getChildFile ("Imports.sqlite");
        measured.getParentDirectory().createDirectory();
        ASSERT_TRUE (made.copyFileTo (measured));
        auto measuring = std::make_unique<qlscantest::CountingController>();
        ASSERT_TRUE (measuring->openDatabaseFile (measured).wasOk());
        {
            qlscantest::LogViewerCloser closer;
            QLFileScannerDialog dialog (measuring.get(), { stepFolder.getFullPathName() }, false);
            ASSERT_TRUE (dialog.runScan());
        }
        measuring.reset();
        stepBytes = measured.getSize() - made.getSize();
        ASSERT_GT (stepBytes, 0);
    }

    // The library as made, moved onto a disk with room for two and a half steps of records, or for
    // none. A step's commit also needs room for the journal of the pages it changes, so the first
    // step is kept and the third at the latest fills the disk.
    for (const juce::int64 room : { stepBytes * 5 / 2, (juce::int64) 8 * 1024 })
    {
        SCOPED_TRACE ("room " + juce::String (room));
        alerts.clear();
        qltest::ScopedSmallFilesystem disk (made.getSize() + room);
        std::unique_ptr<qltest::ScopedFileSizeLimit> limit;
        const auto library = (disk.isMounted() ? disk.getFolder() : files.child ("Limited")).getChildFile ("Imports.sqlite");
        library.getParentDirectory().createDirectory();
        ASSERT_TRUE (made.copyFileTo (library));
        if (! disk.isMounted())
        {
            limit = std::make_unique<qltest::ScopedFileSizeLimit> (made.getSize() + room);
            if (! limit->isSet())
                GTEST_SKIP() << disk.whyNot() << ", and no file-size limit could be set";
        }

        controller = std::make_unique<qlscantest::CountingController>();
        ASSERT_TRUE (controller->openDatabaseFile (library).wasOk());

        qltest::LogCapture log;
        int kept = -1;
        {
            qlscantest::LogViewerCloser closer;
            QLFileScannerDialog dialog (controller.get(), { folder.getFullPathName() }, false);
            EXPECT_FALSE (dialog.runScan()) << "a scan the disk cut short was reported whole: added " << dialog.getAddedCount()
                                            << " of " << dialog.getScannedCount() << ", errors " << dialog.getErrorCount()
                                            << ", the library " << library.getSize() << " bytes of " << made.getSize() + room
                                            << (disk.isMounted() ? " on a small disk" : " under a file-size limit");
            EXPECT_TRUE (dialog.stoppedByWriteFailure());
        }

        ASSERT_EQ (alerts.count(), 1);
        const auto said = alerts.alerts()[0];
        EXPECT_EQ (said.title, "Database error");
        EXPECT_TRUE (said.text.contains (library.getFullPathName())) << said.text;
        EXPECT_TRUE (said.text.contains ("disk is full")) << said.text;
        ASSERT_TRUE (said.text.contains ("The records added before (")) << said.text;
        kept = said.text.fromFirstOccurrenceOf ("The records added before (", false, false).getIntValue();

        int stopLines = 0, noise = 0;
        for (auto& line : log.lines())
        {
            stopLines += line.startsWith ("Scan stopped") ? 1 : 0;
            noise += line.containsIgnoreCase ("assert") ? 1 : 0;
        }
        EXPECT_EQ (stopLines, 1) << log.lines().joinIntoString ("\n");
        EXPECT_LT (noise, 10) << log.lines().joinIntoString ("\n");

        controller.reset();
        limit.reset();
        EXPECT_EQ (sqlite3Says (library, "PRAGMA integrity_check"), "ok");
        const int stored = sqlite3Says (library, "SELECT count(*) FROM Vorlanmetadata").getIntValue();
        EXPECT_EQ (stored, kept) << "stored " << stored;
        EXPECT_LT (stored, fileCount);
        if (room > 100 * 1024)
            EXPECT_GT (stored, 0) << "nothing committed was kept";
    }
}

// The library held locked by another program (the sqlite3 program, in BEGIN EXCLUSIVE) when the
// scan writes: the run stops, and says the library is in use rather than that the disk wants room.
TEST_F (FullDiskScanTest, AScanThatLosesToAnOutsideLockSaysTheLibraryIsInUse)
{
    const auto folder = files.child ("Sounds");
    for (int i = 0; i < 20; ++i)
        qlscantest::writeWav (folder.getChildFile ("take" + juce::String (i) + ".wav"), 64);
    const auto library = support.child ("Databases").getChildFile ("Imports.sqlite");
    controller->database->setBusyTimeout (2000);   // the wait is not what this test is about

    qltest::OutsideLock lock (library);
    ASSERT_TRUE (lock.held);

    {
        qlscantest::LogViewerCloser closer;
        QLFileScannerDialog dialog (controller.get(), { folder.getFullPathName() }, false);
        EXPECT_FALSE (dialog.runScan());
        EXPECT_TRUE (dialog.stoppedByWriteFailure());
    }
    lock.release();

    ASSERT_EQ (alerts.count(), 1);
    const auto said = alerts.alerts()[0].text;
    EXPECT_TRUE (said.contains ("in use by another program")) << said;
    EXPECT_FALSE (said.contains ("once there is room")) << said;
    EXPECT_FALSE (said.contains ("disk is full")) << said;
    EXPECT_EQ (sqlite3Says (library, "PRAGMA integrity_check"), "ok");
}
