/*
 * Runs the file copier with Lua scripts as input and checks the results on disk, in the log, in
 * the logger's SQLite tables and among the recorded alerts. A test first calls addRecords to write
 * sound files, then passes a selection and a script to the fixture's run, which hands both to the
 * copier with callbacks over the fixture's arrays. The copier works on the test's own thread, so
 * the copied files can be checked as soon as run returns. Alerts arrive as posted messages and are
 * there to inspect after run has delivered them.
 */
#include "../WidgetTestSupport.h"

#include "database/sqlite/QLSQLite.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "scripting/stores/QLLuaProcessLogger.h"
#include "widgets/copier/QLFileCopierProgressWindow.h"

#include <boost/make_shared.hpp>

namespace
{
// The progress window the copier drives; the test calls the copier on its own thread, so the
// window never shows and only Cancel (signalThreadShouldExit) reaches the loop.
struct CopierTestWindow : juce::ThreadWithProgressWindow
{
    CopierTestWindow() : juce::ThreadWithProgressWindow ("Processing Records", true, true) {}
    // Empty because the base class demands an override: the window is passed to the copier and its
    // own thread is not started.
    void run() override {}
};

struct FileCopierTest : widgettest::PreferencesFixture
{
    // Declared first so that it is destroyed last: the folders, the sound files and the logger's
    // database all lie inside it.
    qltest::TempFolder work;
    juce::File sources = work.child ("sources"), exportFolder = work.child ("export");
    juce::Array<juce::File> files;
    juce::Array<bool> withMetadata;
    QLLuaProcessLogger::Ptr logger;
    QLRecordingAlertPresenter alerts;
    std::unique_ptr<QLScopedAlertPresenter> scopedAlerts;
    qltest::LogCapture log;

    FileCopierTest()
    {
        // A FileOutputStream does not create missing parent folders, so this has to exist before
        // addRecords opens its first file.
        sources.createDirectory();
        exportFolder.createDirectory();
        logger = QLLuaProcessLogger::getOrCreate (work.child ("mirror.sqlite"));
        scopedAlerts = std::make_unique<QLScopedAlertPresenter> (alerts);
    }

    ~FileCopierTest() override
    {
        // Ends the alert redirection while the recorder it was built with still exists, then drops
        // the fixture's hold on the database before the folder around it goes.
        scopedAlerts = nullptr;
        logger = nullptr;
    }

    // Small WAV files: 100 frames of silence, mono, 16-bit.
    void addRecords (int count, bool metadata = true)
    {
        for (int i = 0; i < count; ++i)
        {
            // Numbering by the array's size lets repeated calls go on without overwriting: with
            // two files present the next is sound2.wav, and its number is also its record index.
            auto file = sources.getChildFile ("sound" + juce::String (files.size()) + ".wav");
            juce::WavAudioFormat wav;
            {
                // The writer owns the stream. Leaving this block deletes both, which completes the
                // WAV header and closes the file before it is listed as a record.
                std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 1, 16, {}, 0));
                juce::AudioBuffer<float> silence (1, 100);
                silence.clear();
                writer->writeFromAudioSampleBuffer (silence, 0, 100);
            }
            files.add (file);
            // Grows in step with files, because getMetadata looks up the same index in this array
            // that getFilePath uses in the other.
            withMetadata.add (metadata);
        }
    }

    juce::BigInteger all() const
    {
        // Covers the records present at the time of the call, so addRecords has to come first:
        // three files set bits 0, 1 and 2.
        juce::BigInteger bits;
        bits.setRange (0, files.size(), true);
        return bits;
    }

    void run (const juce::String& chunk, juce::BigInteger selection, juce::ValueTree prefs = {})
    {
        QLFileCopierProgressWindow::Callbacks callbacks;
        callbacks.getFilePath = [this] (int i) { return files[i].getFullPathName(); };
        callbacks.getMetadata = [this] (int i, bool) -> boost::shared_ptr<QLCFDictionary>
        {
            // A null dictionary stands for a record whose metadata cannot be had.
            if (! withMetadata[i])
                return nullptr;
            auto record = boost::make_shared<QLCFDictionary>();
            record->setString ("Sound " + juce::String (i), "Description");
            // The offset keeps RecID apart from the record index: record 4 carries 104, so a
            // logged 4 can be told to be the index.
            record->setInt (i + 100, "RecID");
            return record;
        };
        CopierTestWindow window;
        QLFileCopierProgressWindow::run (window, chunk, callbacks, selection, exportFolder, false, true, prefs);
        // The alerts are posted to the message thread.
        EXPECT_TRUE (qltest::deliverPostedMessages());
    }

    juce::StringArray rows (const juce::String& sql)
    {
        juce::StringArray result;
        auto statement = logger->getDatabase()->prepare (sql);
        // An empty row marks the end of the result, so a query without matches gives an empty
        // array.
        for (auto row = statement->executeAndFetchRow(); ! row.empty(); row = statement->fetchRow())
        {
            juce::StringArray cells;
            for (int i = 0; i < (int) row.size(); ++i)
                cells.add (sqliteRowGetString (row, i));
            result.add (cells.joinIntoString ("|"));
        }
        return result;
    }

    // A script that copies each file into the export folder by a job of the copier's own.
    static juce::String copyingScript (const juce::String& extra = {})
    {
        // The extra lines go in after name and destination are known but before logExport, so an
        // error raised there leaves its record neither logged nor copied. The match keeps what
        // follows the last slash, such as sound1.wav.
        return "cpuCount = 2\n"
               "function processFile (path, metadata)\n"
               "  local name = path:match ('[^/]+$')\n"
               "  local destination = exportFolder .. pathDivider .. name\n"
               + extra +
               "  logExport (path, destination, metadata)\n"
               "  return createFileCopier (path, destination)\n"
               "end\n";
    }
};

TEST (QLFileCopierThreads, TheThreadCountIsTheWishWithinTheLimitsAndAtLeastOne)
{
    struct Case { int wish, processors, threads; };
    // With 8 processors a wish of 40 is cut to 16, with one processor 5 is cut to 2, and both 0
    // and -4 are raised to 1.
    const Case cases[] = { { 3, 8, 3 }, { 40, 8, 16 }, { 1, 1, 1 }, { 5, 1, 2 }, { 0, 8, 1 }, { -4, 8, 1 } };
    for (const auto& c : cases)
        EXPECT_EQ (c.threads, QLFileCopierProgressWindow::threadCountFor (c.wish, c.processors)) << c.wish << " on " << c.processors;

    // 3 << 29 is 1,610,612,736 bytes, which is 1.5 times 1024 cubed, hence 1.500 GB.
    EXPECT_EQ ("Jobs in queue:4\rTotal Records:10\rRecords Processed:6\rSpace Remaining:1.500 GB",
               QLFileCopierProgressWindow::statusText (4, 10, 6, (juce::int64) 3 << 29));
}

TEST_F (FileCopierTest, AScriptCopiesEveryRecordAndLogsEachExport)
{
    addRecords (3);
    juce::ValueTree prefs ("transferPrefs");
    // The script sets cpuCount to 2, so the 3 in the log below shows that the preference wins.
    prefs.setProperty ("cpuCount", 3, nullptr);
    run (copyingScript(), all(), prefs);

    for (const auto& file : files)
    {
        const auto copy = exportFolder.getChildFile (file.getFileName());
        EXPECT_TRUE (copy.existsAsFile()) << copy.getFullPathName();
        EXPECT_EQ (file.getSize(), copy.getSize());
    }
    EXPECT_EQ (3, rows ("SELECT `destFile` FROM `export`").size());
    EXPECT_TRUE (log.contains ("Number Of Threads:3"));
    EXPECT_TRUE (log.contains ("Total Records to Copy:3"));
    EXPECT_TRUE (alerts.alerts().empty());
    EXPECT_EQ (0, logger->getErrorCount());
}

TEST_F (FileCopierTest, AnEmptySelectionEndsAtOnceWithoutCallingTheScript)
{
    addRecords (2);
    const auto started = juce::Time::getMillisecondCounter();
    // The script raises an error if called, which would show up as an alert. The empty braces make
    // a selection with no bits set.
    run ("cpuCount = 2\nfunction processFile (p, m) error ('called') end", {});
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, (juce::uint32) qltest::waitMilliseconds);   // no wait for jobs that never come
    EXPECT_TRUE (alerts.alerts().empty());
    EXPECT_TRUE (log.contains ("Total Records to Copy:0"));
}

TEST_F (FileCopierTest, ResultsThatAreNoJobOfTheCopierQueueNothingAndStillCount)
{
    addRecords (6);
    // Record 3 has no metadata; record 4 returns a job that Lua owns, which must never run.
    withMetadata.set (3, false);
    // n counts calls, not records: records 0, 1 and 2 give n 1 to 3, record 3 is skipped for want
    // of metadata, and records 4 and 5 give n 4 and 5. That makes five info rows for six records.
    run ("cpuCount = 0\n"
         "local n = 0\n"
         "function processFile (path, metadata)\n"
         "  n = n + 1\n"
         "  logInfo ('record ' .. n)\n"
         "  if n == 1 then return end\n"
         "  if n == 2 then return nil end\n"
         "  if n == 3 then return 42 end\n"
         "  if n == 4 then return qlfilecopyjob (path, exportFolder .. '/lua-owned.wav') end\n"
         "  return createFileCopier (path, exportFolder .. '/last.wav')\n"
         "end\n", all());

    // A cpuCount of 0 still gets a thread: the last job ran.
    EXPECT_TRUE (exportFolder.getChildFile ("last.wav").existsAsFile());
    EXPECT_FALSE (exportFolder.getChildFile ("lua-owned.wav").existsAsFile());
    EXPECT_TRUE (log.contains ("Number Of Threads:1"));
    EXPECT_EQ (5, rows ("SELECT `info` FROM `info`").size());
    // The ids are zero-based record indices. Returning nothing, nil or 42 leaves no error row; a
    // job object the copier did not create does.
    EXPECT_EQ ((juce::StringArray { "3|Missing metadata or filepath!|Programming Assertion",
                                    "4|processFile returned no job of the copier|Script Error" }),
               rows ("SELECT `recid`, `error`, `type` FROM `errors` ORDER BY `id`"));
    EXPECT_TRUE (alerts.alerts().empty());
}

TEST_F (FileCopierTest, ARunTimeErrorStopsAfterItsRecordWithAnAlert)
{
    addRecords (4);
    // The error waits until the copy of the record before has begun: a running copy is awaited,
    // one still waiting for a thread of the pool would be dropped.
    run (copyingScript ("  if name == 'sound1.wav' then\n"
                        "    local began = os.time ()\n"
                        "    while not io.open (exportFolder .. pathDivider .. 'sound0.wav') and os.time () - began < 10 do end\n"
                        "    error ('no space', 0)\n"
                        "  end\n"), all());

    ASSERT_EQ (1u, alerts.alerts().size());
    EXPECT_EQ ("ERROR", alerts.alerts()[0].title);
    // The alert counts records from one, so index 1 appears as 2. Level 0 in the script's error
    // call keeps Lua from putting a source position before the message.
    EXPECT_EQ ("[ ERROR ] 2:no space", alerts.alerts()[0].text);
    // The record before the error was copied; none after it was started.
    EXPECT_TRUE (exportFolder.getChildFile ("sound0.wav").existsAsFile());
    EXPECT_FALSE (exportFolder.getChildFile ("sound2.wav").existsAsFile());
    EXPECT_EQ (1, rows ("SELECT `id` FROM `export`").size());
}

TEST_F (FileCopierTest, AFailingChunkProcessesNoRecord)
{
    addRecords (2);
    // The first chunk fails to compile, the second while its top level runs, so processFile is
    // never defined in either case.
    for (const char* chunk : { "this is not lua", "error ('broken module', 0)" })
    {
        run (chunk, all());
        ASSERT_FALSE (alerts.alerts().empty());
        // Alerts pile up over both passes, so the last one belongs to the chunk just run.
        EXPECT_TRUE (alerts.alerts().back().text.startsWith ("[ ERROR ] 1:")) << alerts.alerts().back().text;
    }
    EXPECT_EQ ("[ ERROR ] 1:broken module", alerts.alerts().back().text);
    EXPECT_EQ (0, rows ("SELECT `id` FROM `info`").size() + rows ("SELECT `id` FROM `errors`").size());
}

TEST_F (FileCopierTest, CancellingDropsTheWaitingJobsAndAwaitsTheRunningOnes)
{
    addRecords (1);
    CopierTestWindow window;
    // Signalled before the copier starts, so the request is already there at its first look. This
    // sets a flag and needs no running thread. The fixture's run cannot be used here, as it makes
    // a window of its own.
    window.signalThreadShouldExit();
    QLFileCopierProgressWindow::Callbacks callbacks;
    callbacks.getFilePath = [this] (int) { return files[0].getFullPathName(); };
    callbacks.getMetadata = [] (int, bool) { return boost::make_shared<QLCFDictionary>(); };
    QLFileCopierProgressWindow::run (window, copyingScript(), callbacks, all(), exportFolder, false, true, {});
    EXPECT_FALSE (exportFolder.getChildFile ("sound0.wav").existsAsFile());
}

} // namespace
