/*
 * Checks how the application controller copies the rows of a finished folder scan into a library,
 * and what its test scan of a folder writes to the log. The update tests put rows straight into
 * the scanner's storage, call updateDatabaseFromScan, and read the outcome from the library's
 * noted calls, the databaseSelected signal and the filter handed to the content. Refusals and
 * cancelling come in through hooks on the library and the progress job. The scan tests build a
 * small folder and compare the logged lines from the first scan header on.
 */
#include "../ControllerTestSupport.h"

#include "foundation/formats/QLBsonConversion.h"
#include "foundation/threads/QLFlexiProgressThread.h"
#include "platform/cflite/CFLite.h"
#include "scanning/background/QLAudioScannerThread.h"
#include "scanning/background/QLScannerDBStorage.h"

#include <vector>

namespace
{
/** A library that notes its savepoints and writes in order, and can act after each write. */
class SyncRecordingLibrary : public QLSQLiteController
{
public:
    void setSavepoint (const juce::String& name) override    { calls.add ("SAVEPOINT " + name); QLSQLiteController::setSavepoint (name); }
    void releaseSavepoint (const juce::String& name) override { calls.add ("RELEASE " + name); QLSQLiteController::releaseSavepoint (name); }

    // The call is noted before the refusal is decided, so a refused write still appears in calls.
    // A refusal returns -1 without reaching the real database.
    int addRecord (Record record, bool checkExisting, int mode, bool dirty) override
    {
        calls.add ("add " + record->getString ("FilePath"));
        const int id = refuseWrites ? -1 : QLSQLiteController::addRecord (record, checkExisting, mode, dirty);
        // Runs after a refused write too, and before the caller gets the id, so a test can act
        // between two rows of one update.
        if (afterWrite)
            afterWrite();
        return id;
    }

    int updateRecord (int recID, Record changes) override
    {
        // The suffix reads _SetDirty from the changes as the caller passed them, so the list also
        // shows whether an update meant to mark the record dirty.
        calls.add ("update " + juce::String (recID) + (changes->getBool ("_SetDirty") ? " dirty" : " clean"));
        const int id = refuseWrites ? -1 : QLSQLiteController::updateRecord (recID, changes);
        if (afterWrite)
            afterWrite();
        return id;
    }

    juce::StringArray calls;
    std::function<void()> afterWrite;
    bool refuseWrites = false;
};

struct DatabaseUpdate : public qltest::ControllerFixture
{
    qltest::TempFolder watched;
    boost::shared_ptr<SyncRecordingLibrary> library;
    int ids[2] {};
    std::vector<int> selectedTypes;
    // Declared after selectedTypes and so destroyed before it: the slot appends to that vector
    // through this.
    boost::signals2::scoped_connection selectedConnection;

    /** The library "Lib" with two dirty records under /lib/Rain, current, and a finished scan of
        an empty watched folder whose storage the test fills. */
    QLAppController& prepare()
    {
        qltest::prepareXServer();
        auto& c = attached();
        library = boost::make_shared<SyncRecordingLibrary>();
        EXPECT_TRUE (library->createDatabase ("Lib", "Music and FX", false).wasOk());
        for (int i = 0; i < 2; ++i)
        {
            auto record = boost::make_shared<QLCFDictionary>();
            record->setString ("/lib/Rain/" + juce::String (i) + ".wav", "FilePath");
            record->setString ("old", "Description");
            // Goes through the recording override, so the setup adds to calls; clearing it below
            // leaves the tests only the calls of the update. The records start dirty, which lets a
            // test see an update clean them.
            ids[i] = library->addRecord (record, true, 0, true);
        }
        library->calls.clear();
        c.setCurrentDatabase (library);
        c.startFolderScanner (library, watched.get(), false);
        // The scan has to report its end before a test stores rows, or it would still be at work
        // on the same storage.
        EXPECT_TRUE (qltest::waitUntil ([&] {
            return (int) app->temp.getChildWithName ("scannernote").getProperty ("finished", 0) == ScannerProgress::nothingWaiting; }));
        // Connected last, so nothing the setup selects or announces lands in selectedTypes.
        selectedConnection = c.databaseSelected.connect ([this] (QLDatabaseController*, QLAppController::DatabaseType type)
                                                         { selectedTypes.push_back ((int) type); });
        return c;
    }

    // Stores a scanned row as BSON. A recID of 0 makes the update add a record; the id of a
    // library record makes it update that one. release() hands the block to the shared_ptr, which
    // then owns it.
    static void store (const juce::String& path, const juce::String& description, juce::int64 recID)
    {
        QLCFDictionary record;
        record.setString (path, "FilePath");
        record.setString (description, "Description");
        QLScannerDBStorage::addScanRecord (juce::File (path),
                                           boost::shared_ptr<juce::MemoryBlock> (cfDictionaryToBson (record).release()), {}, recID);
    }

    juce::String description (int id)  { return library->getMetadataForRecID (id, false, false)->getString ("Description"); }
};

TEST_F (DatabaseUpdate, StoredRowsUpdateKnownRecordsCleanAddNewOnesInOneSavepointAndShowWhatWasTouched)
{
    auto& c = prepare();
    store ("/lib/Rain/0.wav", "new 0", ids[0]);
    store ("/lib/Rain/1.wav", "new 1", ids[1]);
    store ("/lib/Rain/2.wav", "added", 0);
    QLScannerDBStorage::addScanRecord (juce::File ("/lib/Rain/3.wav"), nullptr, {}, 0);   // no metadata
    // Held by the storage but outside the chosen folder /lib/Rain, so the update has to pass it
    // over.
    store ("/lib/Wind/w.wav", "not chosen", 0);

    // Taken before the update, because the filter's time is derived from the clock during the
    // call.
    const double before = CFAbsoluteTimeGetCurrent();
    c.updateDatabaseFromScan (boost::make_shared<juce::StringArray> (juce::StringArray { "/lib/Rain" }));

    // Five rows are stored but three writes are expected: 0 and 1 have ids and are updated, 2 is
    // added, 3 has no metadata and w.wav lies in another folder. The three fall between one
    // savepoint and its release.
    EXPECT_EQ (library->calls, juce::StringArray (juce::String ("SAVEPOINT subscriber"), "update " + juce::String (ids[0]) + " clean",
                                                    "update " + juce::String (ids[1]) + " clean", "add /lib/Rain/2.wav",
                                                    "RELEASE subscriber"));
    EXPECT_EQ (description (ids[0]), "new 0");
    EXPECT_EQ (description (ids[1]), "new 1");
    // Both records were added dirty, so a count of 0 shows that the update cleared their flags and
    // that the new record came in clean.
    EXPECT_EQ (library->whereDirty(), 0);
    EXPECT_EQ (library->findRecIDByFilePath ("/lib/Wind/w.wav"), -1);
    EXPECT_GT (library->findRecIDByFilePath ("/lib/Rain/2.wav"), 0);
    EXPECT_EQ (selectedTypes, std::vector<int> ({ 3 }));

    const auto filter = content.handedFilter;
    EXPECT_EQ (filter["facet"].toString(), "TouchedDate");
    EXPECT_EQ (filter["operator"].toString(), ">=");
    EXPECT_EQ ((int) filter["sidefilter"], 0);
    // The filter starts about five seconds before the update: with before at 1000, values from 994
    // to 996 pass. That keeps records touched at the very start of the update inside the ">="
    // filter.
    EXPECT_NEAR ((double) filter["value"], before - 5.0, 1.0);
    EXPECT_TRUE (content.handedReplace);
}

TEST_F (DatabaseUpdate, CancelKeepsTheRowsWrittenAndStillReleasesAnnouncesAndFilters)
{
    auto& c = prepare();
    store ("/lib/Rain/0.wav", "new 0", ids[0]);
    store ("/lib/Rain/1.wav", "new 1", ids[1]);

    // Set by the hook when the job starts. afterWrite dereferences it, so the hook has to run
    // before the first write.
    QLFlexiProgressThread* running = nullptr;
    c.progressJobStartHook = [&] (QLFlexiProgressThread& job) { running = &job; };
    library->afterWrite = [&] { running->signalThreadShouldExit(); };
    c.updateDatabaseFromScan (boost::make_shared<juce::StringArray> (juce::StringArray { "/lib/Rain" }));

    // The exit is signalled inside the write of row 0, so that row completes and row 1 is not
    // begun. The savepoint is released, not rolled back, which keeps the first row.
    EXPECT_EQ (library->calls, juce::StringArray (juce::String ("SAVEPOINT subscriber"), "update " + juce::String (ids[0]) + " clean",
                                                    "RELEASE subscriber"));
    EXPECT_EQ (description (ids[0]), "new 0");
    EXPECT_EQ (description (ids[1]), "old");
    EXPECT_EQ (selectedTypes.size(), 1u);
    EXPECT_EQ (content.handedFilter["facet"].toString(), "TouchedDate");
}

TEST_F (DatabaseUpdate, ALibraryThatRefusesAWriteGetsNoMoreRowsAndNoScannerWritesNothing)
{
    auto& c = prepare();
    store ("/lib/Rain/0.wav", "new 0", ids[0]);
    store ("/lib/Rain/1.wav", "new 1", ids[1]);
    // Switched on only after prepare(), which itself needs addRecord to succeed for its two
    // records.
    library->refuseWrites = true;
    qltest::LogCapture log;
    c.updateDatabaseFromScan (boost::make_shared<juce::StringArray> (juce::StringArray { "/lib/Rain" }));
    EXPECT_EQ (library->calls.size(), 3);   // savepoint, the refused write, release
    EXPECT_TRUE (log.contains ("Updating Database: the library refused a record; the update stops here"));

    library->refuseWrites = false;
    library->calls.clear();
    // Without a scanner there are no rows to read, yet the update still opens and closes its
    // savepoint.
    c.stopFolderScanner();
    c.updateDatabaseFromScan (boost::make_shared<juce::StringArray> (juce::StringArray { "/lib/Rain" }));
    EXPECT_EQ (library->calls, juce::StringArray (juce::String ("SAVEPOINT subscriber"), "RELEASE subscriber"));
}

//==============================================================================
struct TestScan : public qltest::ControllerFixture
{
    qltest::TempFolder folder;
    qltest::LogCapture log;

    // Drops what was logged before the first header and keeps everything after it, later headers
    // included. Two scans in one test therefore yield both their headers.
    juce::StringArray scanLines()
    {
        juce::StringArray lines;
        bool started = false;
        for (auto& line : log.lines())
        {
            started = started || line.startsWith ("Test Scanning:");
            if (started)
                lines.add (line);
        }
        return lines;
    }
};

TEST_F (TestScan, EachFileIsLoggedWithWhatTheGatewayAndTheIgnoreRuleMakeOfIt)
{
    qltest::prepareXServer();
    for (auto* name : { "a.wav", ".hidden.wav" })
    {
        // Writes 480 silent samples at 48000 Hz, 10 ms of mono sound. The writer owns the stream,
        // and its destruction at the end of each pass completes the header and closes the file
        // before the scan reads it.
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (new juce::FileOutputStream (folder.child (name)),
                                                                                 48000.0, 1, 16, {}, 0));
        juce::AudioBuffer<float> buffer (1, 480);
        buffer.clear();
        writer->writeFromAudioSampleBuffer (buffer, 0, 480);
    }
    folder.child ("sub").createDirectory();
    folder.child ("sub/notes.txt").replaceWithText ("no sound");

    auto& c = attached();
    c.runTestScan (folder.get().getFullPathName(), false);

    auto lines = scanLines();
    ASSERT_FALSE (lines.isEmpty());
    EXPECT_EQ (lines[0], "Test Scanning:" + folder.get().getFullPathName());
    // Finds the line holding the file's full path and returns the one step lines below it, so the
    // order in which the scan visits the files doesn't matter. A path that was not logged gives
    // index -1, and step 1 then returns the header, which fails the comparison.
    auto next = [&] (const char* name, int step) { return lines[lines.indexOf (folder.child (name).getFullPathName()) + step]; };
    EXPECT_EQ (next ("a.wav", 1), "File is valid");
    EXPECT_NE (next ("a.wav", 2), "Would normally ignore");
    EXPECT_EQ (next (".hidden.wav", 1), "File is valid");
    EXPECT_EQ (next (".hidden.wav", 2), "Would normally ignore");
    EXPECT_EQ (next ("sub/notes.txt", 1), "File is invalid");
    // One header, two lines for a.wav, three for .hidden.wav and two for notes.txt make 8. The
    // folder sub gets no line of its own.
    EXPECT_EQ (lines.size(), 8) << lines.joinIntoString ("\n");
}

TEST_F (TestScan, AnEmptyFolderLogsOnlyItsHeaderAndRepeatCountsPassesUntilCancelled)
{
    qltest::prepareXServer();
    auto& c = attached();
    c.runTestScan (folder.get().getFullPathName(), false);
    EXPECT_EQ (scanLines(), juce::StringArray ({ "Test Scanning:" + folder.get().getFullPathName() }));

    // The pass counter shows in the progress window's message; cancel once it has changed.
    juce::StringArray seen;
    // Polls the progress window from the message loop, since the repeating scan goes on until its
    // job is told to exit.
    struct Watcher : public juce::Timer
    {
        void timerCallback() override
        {
            // The window may not exist yet on the first ticks; those return without counting.
            auto* window = job != nullptr ? job->getAlertWindow() : nullptr;
            if (window == nullptr)
                return;
            // The window describes itself as its title, ". " and the message.
            const auto message = window->getDescription().fromFirstOccurrenceOf (". ", false, false);
            if (message.isNotEmpty() && ! seen->contains (message))
                seen->add (message);
            // Two different messages prove that the counter moved. The tick limit, about 5 seconds
            // at 5 ms each, ends the scan if it doesn't, and the size check after the run then
            // fails.
            if (seen->size() >= 2 || ++ticks > 1000)
                job->signalThreadShouldExit();
        }
        QLFlexiProgressThread* job = nullptr;
        juce::StringArray* seen = nullptr;
        int ticks = 0;
    } watcher;
    watcher.seen = &seen;
    c.progressJobStartHook = [&] (QLFlexiProgressThread& job) { watcher.job = &job; watcher.startTimer (5); };
    c.runTestScan (folder.get().getFullPathName(), true);
    // The job may be gone once runTestScan has returned, so the timer stops before the message
    // loop can run again.
    watcher.stopTimer();

    ASSERT_GE (seen.size(), 2);
    int last = 0;
    for (auto& text : seen)
    {
        // "Iteration #12" gives 12, and rebuilding the text from the number shows that nothing
        // else is in it. The passes must rise but may skip numbers, because the timer samples them
        // only every 5 ms.
        const int pass = text.fromFirstOccurrenceOf ("#", false, false).getIntValue();
        EXPECT_EQ (text, "Iteration #" + juce::String (pass));
        EXPECT_GT (pass, last);
        last = pass;
    }
    // Only the header: a pass over nothing logs nothing, however many passes ran.
    EXPECT_EQ (scanLines().size(), 2);
}
}
