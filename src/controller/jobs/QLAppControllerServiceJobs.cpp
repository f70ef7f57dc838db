/*
 * Both entry points follow one pattern: check for a server address, set an empty player record,
 * then run a job body behind a progress window that feeds the selected rows to a thread pool
 * through one shared loop. Rows are read on the job's own thread, while the service jobs run on
 * pool threads. An upload collects the records it refuses and shows them afterwards. A lookup
 * compares each answer with the metadata read earlier and applies only the differences, as an
 * undoable action. Work on the views is posted to the message thread after the pool has ended.
 */
#include "controller/QLAppController.h"
#include "controller/edits/QLControllerToolPanels.h"

#include "app/content/TrellisContent.h"
#include "app/preferences/QLApplication.h"
#include "app/results/QLListboxModel.h"
#include "database/controller/QLDatabaseController.h"
#include "database/library/ChangeMetadataAction.h"
#include "foundation/threads/QLFlexiProgressThread.h"
#include "foundation/threads/ThreadPriority.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/threads/QLProcessorCount.h"
#include "scanning/gateway/QLAudioScanner.h"
#include "tags/ucs/QLUCSJobs.h"

#include <boost/make_shared.hpp>

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <atomic>

/*
    Upload Metadata and Lookup Metadata From Cloud: the selected files' metadata sent to, or
    fetched from, the UCS metadata service with one pool job per file, behind a progress window.
    A lookup's changes come back on pool threads; each is applied under the controller's edit-job
    lock, and Undo and Redo stay disabled until the run has ended, so no undo races with them.
*/

namespace
{
/** A selected row's record, when its file exists; the metadata may be null. */
struct ServiceJobRow
{
    int recID = 0;
    juce::File file;
    boost::shared_ptr<QLCFDictionary> metadata;
};

// A missing file comes back as an empty juce::File, which both callers test to skip the row; recID
// is filled in either way.
ServiceJobRow serviceJobReadRow (QLDatabaseController& database, int row)
{
    ServiceJobRow result;
    result.recID = database.recIDAtIndex (row);
    result.file = QLAppController::resolveRecordFile (database.filePathForRecID (result.recID));

    if (result.file.existsAsFile())
        result.metadata = database.getMetadataForRecID (result.recID, false, false);
    else
        result.file = juce::File();

    return result;
}

/** Hands rows to the pool while it has room, until every row is handed out and done, or the
    job is cancelled; then waits for the jobs that started. */
void serviceJobRunPool (QLFlexiProgressThread* thread, juce::ThreadPool& pool, int n, bool sleepWhenFull,
                        const std::function<void (int row)>& handleRow)
{
    int i = 0;
    while (true)
    {
        // getNumJobs counts queued and running jobs, so rows are read only as threads come free.
        // With 4 threads and 10 rows, at most 4 jobs are in the pool. A row that adds no job just
        // moves i on.
        while (i < n && pool.getNumJobs() < pool.getNumThreads())
            handleRow (i++);

        if (i < n && sleepWhenFull)
            juce::Thread::sleep (20);
        else if (i >= n)
            juce::Thread::sleep (5);

        // Progress counts finished rows, not handed-out ones: with 10 rows, 6 handed out and 4
        // still in the pool, it shows 0.2.
        if (thread != nullptr)
            thread->setProgress ((double) (i - pool.getNumJobs()) / juce::jmax (1, n));

        if ((i >= n && pool.getNumJobs() == 0) || (thread != nullptr && thread->threadShouldExit()))
            break;
    }

    // After a cancel this drops the queued jobs, does not interrupt running ones and waits for
    // them without a time limit. Callers rely on it: no job is still at work when they read their
    // results.
    pool.removeAllJobs (false, -1);
}
}

// A "server" entry in the vendor tree wins over the "ucsServer" preference; the result may be
// empty, so callers test it before they start a job.
juce::String QLAppController::getUCSServiceAddress() const
{
    const auto fromVendor = ucsVendor.isValid() ? ucsVendor.getProperty ("server", {}).toString() : juce::String();
    if (fromVendor.isNotEmpty())
        return fromVendor;
    return QLApplication::getInstance()->v5Prefs.getProperty ("ucsServer", {}).toString();
}

void QLAppController::uploadSelectionMetadata()
{
    if (! ucsVendor.isValid())
        return;
    const auto vendor = ucsVendor.getProperty ("vendor", {}).toString();
    if (vendor.isEmpty())
        return;

    // Without an address the per-file jobs would each end silently: the user hears why instead.
    if (getUCSServiceAddress().trim().isEmpty())
    {
        QLAlertPresenter::showMessage (TRANS ("No Metadata Server"),
                                       TRANS ("Upload Metadata needs the address of the metadata server. Add a \"server\" "
                                              "entry to ucsvendor.lua in the support folder, then try again."));
        return;
    }

    setPlayerAttributes (playerAttributes());

    QLFlexiProgressThread job (TRANS ("Updating Metadata Server"), true);
    job.body = [this, vendor] (QLFlexiProgressThread* thread) { uploadSelectionJob (thread, vendor); };
    job.runThread (juceThreadPriority (1));
}

void QLAppController::uploadSelectionJob (QLFlexiProgressThread* thread, const juce::String& vendor)
{
    auto database = currentDatabase;
    const auto rows = getSelectedRows();
    if (database == nullptr || rows.isEmpty())
        return;

    // The vendor text is itself a regular expression, compiled once for the whole run. If it does
    // not compile, every file that exists ends up in the failures list.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexPattern> pattern (
        icu::RegexPattern::compile (icu::UnicodeString::fromUTF8 (vendor.toRawUTF8()), 0, status));
    if (U_FAILURE (status))
        pattern.reset();   // matches nothing

    // Uses find, so the pattern may match any part of the text, and case counts: the vendor text
    // "abc" accepts "xabcx" but not "ABC".
    const auto matches = [&pattern] (const juce::String& text)
    {
        if (pattern == nullptr)
            return false;
        UErrorCode error = U_ZERO_ERROR;
        const auto subject = icu::UnicodeString::fromUTF8 (text.toRawUTF8());
        std::unique_ptr<icu::RegexMatcher> matcher (pattern->matcher (subject, error));
        return matcher != nullptr && U_SUCCESS (error) && matcher->find (error) && U_SUCCESS (error);
    };

    const auto address = getUCSServiceAddress();
    // Filled only on the job's thread, since the pool loop calls the row handler itself, so it
    // needs no lock. It is shared because the message posted below outlives this function.
    auto failures = std::make_shared<std::vector<int>>();
    juce::ThreadPool pool (qlUsableProcessorCount());

    serviceJobRunPool (thread, pool, rows.size(), true, [&] (int i)
    {
        auto row = serviceJobReadRow (*database, rows[i]);
        // A row without a file is passed over and is not listed among the failures.
        if (row.file == juce::File())
            return;

        const auto manufacturer = row.metadata != nullptr ? row.metadata->getString ("Manufacturer") : juce::String();
        if (manufacturer.isNotEmpty() && matches (manufacturer))
            pool.addJob (new QLUCSScanJob (row.file, row.metadata, address), true);
        else
            failures->push_back (row.recID);
    });

    if (failures->empty())
        return;

    // The controller may be gone when the message runs, hence the weak reference; the captured
    // database pointer keeps the database alive until then.
    juce::WeakReference<QLAppController> self (this);
    juce::MessageManager::callAsync ([self, failures, database]
    {
        QLAlertPresenter::showMessage (TRANS ("Missing or Incorrect Manufacturer"),
                                       TRANS ("Some files have missing manufacturer data, or incorrect manufacturer data and "
                                              "cannot be uploaded.  They will be displayed now..."));
        juce::BigInteger ids;
        for (auto id : *failures)
            ids.setBit (id);
        if (self != nullptr)
            database->setResults (&ids, false);
    });
}

// Needs only an address, not a valid ucsVendor as an upload does.
void QLAppController::lookupSelectionMetadata()
{
    // As for an upload: without an address every lookup would end silently behind the window.
    if (getUCSServiceAddress().trim().isEmpty())
    {
        QLAlertPresenter::showMessage (TRANS ("No Metadata Server"),
                                       TRANS ("Lookup Metadata From Cloud needs the address of the metadata server. Add a "
                                              "\"server\" entry to ucsvendor.lua in the support folder, then try again."));
        return;
    }

    setPlayerAttributes (playerAttributes());

    QLFlexiProgressThread job (TRANS ("Updating From Metadata Server"), true);
    job.body = [this] (QLFlexiProgressThread* thread) { lookupSelectionJob (thread); };
    job.runThread (juceThreadPriority (1));
}

// Called on pool threads through each lookup job's completion. The steps build two dictionaries
// with the same keys, the new values and the old ones, and hand both to one undoable action.
void QLAppController::applyLookupAnswer (int recID, boost::shared_ptr<QLCFDictionary> current,
                                         boost::shared_ptr<QLCFDictionary> answer, juce::ValueTree catids,
                                         std::atomic<bool>& changed)
{
    auto database = currentDatabase;
    if (database == nullptr || current == nullptr || answer == nullptr || resultsListModel == nullptr)
        return;

    // Must come before the comparison, so that a field removed here cannot turn into a change.
    QLAudioScanner::removeProtectedFields (answer);

    auto changes = boost::make_shared<QLCFDictionary>();
    for (const auto& key : answer->getAllKeys())
    {
        // Both ends must fit: "_abcLink" is skipped, while "abcLink" is compared like other keys.
        if (key.startsWith ("_") && key.endsWith ("Link"))
            continue;
        // Values are compared as text. A key the record lacks counts as a change, even when the
        // answer's text for it is empty.
        if (current->hasKey (key) && current->getString (key) == answer->getString (key))
            continue;
        changes->setValue (answer->getValue (key), key);
    }

    // Only a changed CatID brings in the values stored under its entry, and they replace the
    // answer's own values for the same keys. An unknown CatID gives an invalid tree, whose loop
    // runs zero times.
    if (changes->hasKey ("CatID") && catids.isValid())
    {
        const auto entry = catids.getChildWithProperty ("name", changes->getString ("CatID"));
        for (const auto& child : entry)
            if (child.hasProperty ("name") && child.hasProperty ("value"))
                changes->setString (child["value"].toString(), child["name"].toString());
    }

    if (changes->count() == 0)
        return;

    // Null marks a key the record did not have. For a record with A=1 and changes A=2 and B=3, the
    // undo values are A=1 and B=null.
    auto undoValues = boost::make_shared<QLCFDictionary>();
    for (const auto& key : changes->getAllKeys())
    {
        if (current->hasKey (key))
            undoValues->setValue (current->getValue (key), key);
        else
            undoValues->setNull (key);
    }

    changed = true;
    // Several lookups can finish at once, and the undo manager does no locking of its own, so the
    // actions go in one at a time. The undo manager takes ownership of the action.
    const juce::ScopedLock lock (getToolPanels().editJobLock);
    resultsListModel->getUndoManager().perform (new ChangeMetadataAction (recID, undoValues, changes, database.get()));
}

void QLAppController::lookupSelectionJob (QLFlexiProgressThread* thread)
{
    auto database = currentDatabase;
    const auto rows = getSelectedRows();
    if (database == nullptr || rows.isEmpty())
        return;

    const auto catids = temp.getChildWithName ("catids");
    const auto address = getUCSServiceAddress();
    auto changed = std::make_shared<std::atomic<bool>> (false);
    auto& panels = getToolPanels();

    // The inner block destroys the pool before the count falls again, so the count covers each
    // change a lookup applies.
    ++panels.editJobsRunning;
    {
        juce::ThreadPool pool (qlUsableProcessorCount());

        serviceJobRunPool (thread, pool, rows.size(), false, [&] (int i)
        {
            auto row = serviceJobReadRow (*database, rows[i]);
            if (row.file == juce::File() || row.metadata == nullptr)
                return;

            const auto manufacturer = row.metadata->getString ("Manufacturer");
            if (manufacturer.isEmpty())
                return;

            auto* job = new QLUCSLookupJob (row.file, manufacturer, address);
            const int recID = row.recID;
            auto current = row.metadata;
            // Set before addJob, as a pool thread may start the job at once. It captures by value
            // because it runs after this row's handler has returned.
            job->completion = [this, recID, current, catids, changed] (boost::shared_ptr<QLCFDictionary> answer)
            {
                applyLookupAnswer (recID, current, answer, catids, *changed);
            };
            pool.addJob (job, true);
        });
    }
    --panels.editJobsRunning;

    // Safe to decide here, because the pool has ended and no completion can still set the flag.
    if (! changed->load())
        return;

    juce::WeakReference<QLAppController> self (this);
    // One refresh serves the whole run. Orphan tags go first, so the refreshed results and the
    // reloaded selection come after the cleanup.
    juce::MessageManager::callAsync ([self]
    {
        if (self == nullptr)
            return;
        if (self->currentDatabase != nullptr)
            self->currentDatabase->removeOrphanTags (nullptr);
        if (self->resultsListModel != nullptr)
            self->resultsListModel->cancelPendingWork();
        if (self->content != nullptr)
            self->content->refreshResults();
        self->loadSelection();
    });
}
