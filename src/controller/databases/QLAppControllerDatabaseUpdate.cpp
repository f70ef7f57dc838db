#include "controller/QLAppController.h"

#include "database/controller/QLDatabaseController.h"
#include "database/sqlite_controller/QLSQLiteController.h"
#include "foundation/threads/QLFlexiProgressThread.h"
#include "foundation/threads/ThreadPriority.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/cflite/CFLite.h"
#include "scanning/background/QLAudioScannerThread.h"
#include "scanning/gateway/QLAudioScanner.h"

/*
    The two progress jobs whose whole body is the controller's: Updating Database, which writes
    what the background scanner stored for the chosen folders into the current library, and
    Test Scanning, which only logs what the per-file gateway makes of every file of a folder.
    Both run modally; their bodies run on the job's thread.
*/

namespace
{
// The savepoint that holds one update's writes, so a large sync commits once.
const char* const databaseUpdateSavepoint = "subscriber";
}

void QLAppController::updateDatabaseFromScan (boost::shared_ptr<juce::StringArray> folders)
{
    // Without a library there is nothing to write into and nothing to show.
    if (currentDatabase == nullptr)
        return;

    // Records written by this job get TouchedDate "now"; the margin covers a clock step and
    // the rounding of the stored whole seconds.
    const double startTime = CFAbsoluteTimeGetCurrent() - 5.0;

    QLFlexiProgressThread job (TRANS ("Updating Database"), true);
    job.setProgress (-1.0);

    auto target = currentDatabase;
    auto* sqlite = dynamic_cast<QLSQLiteController*> (target.get());

    // A server library has no savepoints: its writes go through one by one.
    if (sqlite != nullptr)
        sqlite->setSavepoint (databaseUpdateSavepoint);

    job.body = [this, folders] (QLFlexiProgressThread* thread) { updateDatabaseJob (*thread, folders); };

    if (progressJobStartHook)
        progressJobStartHook (job);

    job.runThread (juceThreadPriority (8));

    // Cancelled or not: what was written stays, and the user sees it.
    if (sqlite != nullptr)
        sqlite->releaseSavepoint (databaseUpdateSavepoint);

    databaseSelected (currentDatabase.get(), getDatabaseType());

    auto* filter = new juce::DynamicObject();
    filter->setProperty ("facet", "TouchedDate");
    filter->setProperty ("value", startTime);
    filter->setProperty ("sidefilter", 0);
    filter->setProperty ("operator", ">=");
    applyFilter (juce::var (filter));
}

int QLAppController::updateDatabaseJob (QLFlexiProgressThread& job, boost::shared_ptr<juce::StringArray> folders)
{
    // The library is taken once: the callback runs on the job's thread, where the controller's
    // current database must not be read while the message thread may change it.
    auto target = currentDatabase;
    auto* scanner = folderScanner.get();

    if (target == nullptr || scanner == nullptr || folders == nullptr)
        return 0;

    int written = 0;

    scanner->getRecordsUnder (folders, [&] (float progress, boost::shared_ptr<QLCFDictionary> record, int existingRecID)
    {
        if (job.threadShouldExit())
            return false;

        job.setProgress (progress);

        // A row whose metadata could not be decoded has nothing to write.
        if (record == nullptr || record->count() == 0)
        {
            juce::Logger::writeToLog ("Updating Database: skipped a stored row without metadata");
            return true;
        }

        int result;

        if (existingRecID < 1)
        {
            result = target->addRecord (record, false, 0, false);
        }
        else
        {
            record->setBool (false, "_SetDirty");
            result = target->updateRecord (existingRecID, record);
        }

        // A library that refuses a write refuses the next ones too: stop rather than try
        // every remaining row.
        if (result < 1)
        {
            juce::Logger::writeToLog ("Updating Database: the library refused a record; the update stops here");
            return false;
        }

        ++written;
        return true;
    });

    return written;
}

void QLAppController::runTestScan (const juce::String& folder, bool repeat)
{
    QLFlexiProgressThread job (TRANS ("Test Scanning"), true);
    const juce::File root (folder);
    job.body = [root, repeat] (QLFlexiProgressThread* thread) { testScanJob (*thread, root, repeat); };

    if (progressJobStartHook)
        progressJobStartHook (job);

    job.runThread (juceThreadPriority (10));
}

void QLAppController::testScanJob (QLFlexiProgressThread& job, const juce::File& folder, bool repeat)
{
    job.setProgress (-1.0);
    juce::Logger::writeToLog ("Test Scanning:" + folder.getFullPathName());

    for (int pass = 1;; ++pass)
    {
        // Hidden files are walked too (findFiles without ignoreHiddenFiles): they are what the
        // background scanner's ignore rule is about.
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
        {
            if (job.threadShouldExit())
                break;

            const auto file = entry.getFile();
            juce::Logger::writeToLog (file.getFullPathName());
            QLAudioScanner scanner (file);

            if (scanner.isValid())
            {
                juce::Logger::writeToLog ("File is valid");

                if (QLAudioScanner::shouldSkipFile (file, true))
                    juce::Logger::writeToLog ("Would normally ignore");
            }
            else
            {
                juce::Logger::writeToLog ("File is invalid");
            }
        }

        if (! repeat || job.threadShouldExit())
            break;

        job.setStatusMessage ("Iteration #" + juce::String (pass));

        // An empty folder would otherwise spin the pass loop at full speed until cancelled.
        juce::Thread::sleep (10);
    }
}
