// A file scan killed with SIGKILL in the middle of its run: the library keeps every record the run
// committed before (it commits in steps), passes SQLite's own integrity check, and the crash
// marker names a file the run was reading. The scan runs in this test executable started again
// as a child process, which reports each commit on its standard output.
#include "../ScanningTestSupport.h"

#include "ExternalTool.h"
#include "QLTestChild.h"

#include "scanning/dialogs/DatabaseAdder.h"
#include "scanning/dialogs/QLFileScannerDialog.h"
#include "scanning/scanstate/QLScanCrashMarker.h"

#include <iostream>

namespace
{
using KilledScanTest = qlscantest::ImportFixture;

/** Reports how many records stood committed at each commit of the run. */
class CommitReportingController : public QLSQLiteController
{
public:
    int addRecord (boost::shared_ptr<QLCFDictionary> record, bool checkExisting, int mode, bool dirty) override
    {
        const auto id = QLSQLiteController::addRecord (record, checkExisting, mode, dirty);
        if (id > 0)
            ++added;
        return id;
    }

    int endTransaction() override
    {
        const int result = QLSQLiteController::endTransaction();
        std::cout << "committed " << added.load() << std::endl;   // flushed at once
        return result;
    }

    std::atomic<int> added { 0 };
};

juce::String sqlite3Scalar (const juce::File& library, const juce::String& sql)
{
    const auto run = qltest::runExternalTool ({ "sqlite3", library.getFullPathName(), sql }, juce::ChildProcess::wantStdOut, 60000);
    return run.finished && run.exitCode == 0 ? run.output.trim() : "<sqlite3 failed>";
}
}

// Scans the folder arguments[2] into the library arguments[1] with the support folder arguments[0].
QLTEST_CHILD_PROCESS (killedScanner)
{
    const qlscantest::ChildScanEnvironment environment { juce::File (arguments[0]) };
    CommitReportingController controller;
    if (! controller.openDatabaseFile (juce::File (arguments[1])).wasOk())
        return 2;
    std::cout << "ready" << std::endl;

    QLFileScannerDialog dialog (&controller, { arguments[2] }, false);
    dialog.runScan();
    return 0;
}

TEST_F (KilledScanTest, AScanKilledMidwayKeepsWhatItCommittedAndTheMarkerNamesTheFileBeingRead)
{
    // Enough files that the run is still going when it has committed a few steps.
    const int fileCount = 12 * DatabaseAdder::commitStepRecords;
    const auto folder = files.child ("Many");
    for (int i = 0; i < fileCount; ++i)
        qlscantest::writeWav (folder.getChildFile ("sub" + juce::String (i / 500)).getChildFile ("f" + juce::String (i) + ".wav"), 64);

    const auto library = support.child ("Databases/Imports.sqlite");
    controller.reset();   // the child alone has the library open
    ASSERT_TRUE (library.existsAsFile());

    qltest::ChildProcess child ("killedScanner", { support.get().getFullPathName(), library.getFullPathName(), folder.getFullPathName() });
    ASSERT_TRUE (child.isStarted());

    // Killed once the run has committed its second step, a random moment after.
    int committed = 0, commits = 0;
    juce::String line;
    while (commits < 2 && child.readLine (line, 120000))
        if (line.startsWith ("committed "))
        {
            committed = line.fromFirstOccurrenceOf (" ", false, false).getIntValue();
            ++commits;
        }
    ASSERT_EQ (commits, 2) << "the scan never committed a step";
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::Random().nextInt (300);
    while (juce::Time::getMillisecondCounter() < deadline)
        if (child.readLine (line, (int) (deadline - juce::Time::getMillisecondCounter())) && line.startsWith ("committed "))
            committed = line.fromFirstOccurrenceOf (" ", false, false).getIntValue();
    ASSERT_TRUE (child.kill()) << "the scan ended before it was killed";
    while (child.readLine (line, 0))
        if (line.startsWith ("committed "))
            committed = line.fromFirstOccurrenceOf (" ", false, false).getIntValue();

    // At most the step under way is lost: a step ends after commitStepRecords records, and the
    // line of a commit may not have been written when the kill came.
    EXPECT_EQ (sqlite3Scalar (library, "PRAGMA integrity_check"), "ok");
    const int stored = sqlite3Scalar (library, "SELECT count(*) FROM Vorlanmetadata").getIntValue();
    EXPECT_GT (committed, 0);
    EXPECT_GE (stored, committed);
    EXPECT_LE (stored, committed + DatabaseAdder::commitStepRecords);
    EXPECT_LT (stored, fileCount);

    // The marker still holds the library's id, and names files of the run that were being read.
    EXPECT_TRUE (QLScanCrashMarker::read().isNotEmpty());
    const auto beingRead = QLScanCrashMarker::readFilesBeingRead();
    EXPECT_FALSE (beingRead.isEmpty());
    for (auto& path : beingRead)
        EXPECT_TRUE (path.startsWith (folder.getFullPathName()) && path.endsWith (".wav")) << path;
}
