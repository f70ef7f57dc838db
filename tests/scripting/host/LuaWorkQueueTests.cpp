/*
 * Tests LuaWorkQueue, which runs scripts and the script hook processMetadata on a thread of its
 * own and writes the hook's results to a database provider. Records, dictionaries and scripts are
 * queued from the test thread and handled in order; errors come back as messages to the message
 * thread, where they show an alert. Because of this the tests first drain the queue or wait for an
 * alert or log line, and then look at the results. Some run against a real library and read it
 * with SQL, others against a provider in memory that records the writes.
 */
#include "ScriptingTestSupport.h"

#include "platform/alerts/QLAlertPresenter.h"
#include "scripting/host/LuaWorkQueue.h"

#include <iterator>

using qltest::ScriptingLibraryFixture;

namespace
{
/** Waits, pumping the message loop, until the queue has run everything queued so far. */
void drain (LuaWorkQueue& queue)
{
    // finish is queued behind the earlier packets, so isFinished turns true after those have been
    // handled. The wait has a limit, and running into it fails the test.
    queue.finish();
    EXPECT_TRUE (qltest::waitUntil ([&] { return queue.isFinished(); }));
}

int countAssertionLines (const qltest::LogCapture& log)
{
    int n = 0;
    for (const auto& line : log.lines())
        if (line.startsWith ("JUCE Assertion failure"))
            ++n;
    return n;
}

/** Serves records from memory, null values included (the SQLite library never reads a null
    into a record), and remembers every write. */
struct RecordingProvider : public DatabaseProvider
{
    // The arguments of one addRecord call, in their order.
    struct Added { boost::shared_ptr<QLCFDictionary> record; bool check; int mode; bool dirty; };
    // Filled while the queue works, so the tests read these after drain.
    std::vector<Added> added;
    std::map<int, boost::shared_ptr<QLCFDictionary>> records;
    std::vector<boost::shared_ptr<QLCFDictionary>> updates;

    int addRecord (boost::shared_ptr<QLCFDictionary> r, bool check, int mode, bool dirty) override
    {
        added.push_back ({ r, check, mode, dirty });
        return 1;
    }

    juce::String getDatabaseName() override  { return "recording"; }
    int recordCount() override  { return 0; }
    int recIDAtIndex (int) override  { return -1; }
    juce::String hashForRecID (int) override  { return {}; }
    juce::String getDatabaseUUID() override  { return {}; }
    juce::StringArray getCachedFacetNames() override  { return {}; }
    juce::String getFieldForRecID (int, const juce::String&) override  { return {}; }
    juce::var getFieldsForRecID (int, const juce::String&) override  { return {}; }
    boost::shared_ptr<juce::MemoryBlock> getArtworkForHash (const juce::String&) override  { return {}; }
    boost::shared_ptr<QLCFDictionary> getMetadataForRecID (int id, bool, bool) override
    {
        // Hands out a copy, so changes to it do not reach the stored record. The count check comes
        // first because operator[] would insert an empty entry for an unknown id, and that null
        // would then be dereferenced.
        return records.count (id) != 0 ? boost::make_shared<QLCFDictionary> (*records[id]) : nullptr;
    }
    boost::shared_ptr<QLCFArray> getFieldForRecIDs (const juce::BigInteger&, const juce::StringArray&) override  { return {}; }
    int updateRecord (int, boost::shared_ptr<QLCFDictionary> values) override
    {
        // Keeps the record itself and ignores the id; tests tell the writes apart by their order.
        updates.push_back (values);
        return 1;
    }
    boost::shared_ptr<QLCFDictionary> getRecordFields (int, const juce::StringArray&) override  { return {}; }
    boost::shared_ptr<juce::StringArray> getDistinctValues (const juce::String&, const juce::String&, const juce::String&) override  { return {}; }
    juce::String filePathForRecID (int) override  { return {}; }
};

// Keeps the worker busy for a moment, so that what the test queues next is still waiting.
const char* const busyScript = "local t = os.clock() while os.clock() - t < 0.3 do end";
}

using LuaWorkQueues = ScriptingLibraryFixture;

TEST_F (LuaWorkQueues, HookErrorShowsOneScriptErrorAndTheRecordsAfterItAreSkipped)
{
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter installed (alerts);
    std::vector<int> ids;
    for (int i = 0; i < 10; ++i)
        ids.push_back (add ("/lib/" + juce::String (i) + ".wav", { { "Description", "d" } }));

    auto queue = std::make_unique<LuaWorkQueue> (controller.get(),
        "n = 0 function processMetadata (r) n = n + 1 if n == 3 then error ('bad record', 0) end "
        "return true, { Notes = 'seen' } end");

    // The hook accepts the first two records and fails on the third.
    for (int i = 0; i < 3; ++i)
        queue->processRecord (ids[(size_t) i], nullptr);
    // Waiting for the alert here makes sure the error has been handled before more records are
    // queued, so the seven that follow meet a queue already finished.
    ASSERT_TRUE (qltest::waitUntil ([&] { return alerts.count() == 1; }));
    EXPECT_TRUE (queue->isFinished());

    for (int i = 3; i < 10; ++i)
        queue->processRecord (ids[(size_t) i], nullptr);
    // Destroying the queue before the messages are delivered means its thread has dealt with the
    // remaining packets, and an alert they might have caused would show up in the count.
    queue.reset();
    ASSERT_TRUE (qltest::deliverPostedMessages());   // shows that no second alert was posted

    ASSERT_EQ (alerts.count(), 1);
    const auto alert = alerts.alerts()[0];
    EXPECT_EQ (alert.title, "Script Error");
    // Error level 0 keeps Lua from adding a position to the message. The number is 2 for an error
    // in the hook; failing scripts give 1 in the tests below.
    EXPECT_EQ (alert.text, "[ ERROR ] 2:bad record");
    EXPECT_EQ (alert.buttons, juce::StringArray ({ "OK" }));
    // Two records were written before the error, and the third and later ones were not.
    EXPECT_EQ (scalar ("select count(*) from Vorlanmetadata where Notes = 'seen'"), "2");
}

TEST_F (LuaWorkQueues, HookResultsDecideWhatIsWrittenAndEveryRecordCounts)
{
    const int refused = add ("/lib/refused.wav", { { "Description", "refused" } });
    const int notTable = add ("/lib/text.wav", { { "Description", "text" } });
    const int joined = add ("/lib/joined.wav", { { "Description", "joined" } });
    const int given = add ("/lib/given.wav", { { "Description", "given" } });

    // The doubled backslashes reach Lua as the escapes \r\n, so the script itself produces the
    // line breaks. The Description of a record picks the branch: false with a table, true with a
    // string, or true with a table.
    LuaWorkQueue queue (controller.get(),
        "function processMetadata (r) "
        "  if r.Description == 'refused' then return false, { Notes = 'x' } end "
        "  if r.Description == 'text' then return true, 'x' end "
        "  return true, { Notes = 'one\\r\\ntwo', Lyrics = 'l1\\r\\nl2' } "
        "end");
    queue.processRecord (refused, nullptr);
    queue.processRecord (notTable, nullptr);
    queue.processRecord (joined, nullptr);
    auto record = boost::make_shared<QLCFDictionary>();
    record->setString ("given", "Description");
    // Here the caller supplies the record instead of having the queue read it from the library.
    queue.processMetadataChange (given, record);
    drain (queue);

    // The refused record and the one whose result is no table count as processed too, though
    // nothing is written for them.
    EXPECT_EQ (queue.getProcessedCount(), 4);
    EXPECT_EQ (scalar ("select count(*) from Vorlanmetadata where Notes = 'x'"), "0");
    // The columns come back joined by a bar. processRecord removes the line breaks from Notes and
    // keeps them in Lyrics, while the change queued through processMetadataChange keeps them in
    // Notes as well.
    EXPECT_EQ (scalar ("select Notes, Lyrics from Vorlanmetadata where RecID = " + juce::String (joined)), "onetwo|l1\r\nl2");
    EXPECT_EQ (scalar ("select Notes from Vorlanmetadata where RecID = " + juce::String (given)), "one\r\ntwo");
}

TEST_F (LuaWorkQueues, AHookResultLosesItsLineBreaksInEveryTextFieldButLyrics)
{
    struct Case { const char* field; const char* written; const char* stored; };
    // Line breaks are removed, not replaced by spaces: "a\nb\rc\n" becomes "abc". A text made of
    // nothing else becomes empty and is still written.
    const Case cases[] = {
        { "Notes",       "one\r\ntwo",      "onetwo" },
        { "Description", "a\nb\rc\n",       "abc" },
        { "Category",    "\r\n",             "" },
        { "Lyrics",      "l1\r\nl2\nl3\r", "l1\r\nl2\nl3\r" },
    };

    // Each record names the field and the text its hook result sets; a number stays a number.
    RecordingProvider provider;
    for (int i = 0; i < (int) std::size (cases); ++i)
    {
        auto record = boost::make_shared<QLCFDictionary>();
        // The value comes first and the key second, so this stores the name of the field to set
        // under "Field".
        record->setString (cases[i].field, "Field");
        record->setString (cases[i].written, "Text");
        provider.records[i + 1] = record;
    }
    LuaWorkQueue queue (&provider, "function processMetadata (r) return true, { [r.Field] = r.Text, Rating = 3 } end");
    for (int i = 0; i < (int) std::size (cases); ++i)
        queue.processRecord (i + 1, nullptr);
    drain (queue);

    // An assertion, since the loop indexes updates by case. The queue works in order, so update i
    // belongs to record i + 1.
    ASSERT_EQ (provider.updates.size(), std::size (cases));
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& update = *provider.updates[i];
        EXPECT_EQ (update.getString (cases[i].field), cases[i].stored) << cases[i].field;
        EXPECT_NE (update.getValueType ("Rating"), QLCFDictionary::typeString) << cases[i].field;
        EXPECT_EQ (update.getInt ("Rating"), 3) << cases[i].field;
    }
}

TEST_F (LuaWorkQueues, ResultsThatAreNoRecordWriteNothingAndUnconvertibleOnesAreScriptErrors)
{
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter installed (alerts);
    const int list = add ("/lib/list.wav", { { "Description", "list" } });
    const int proxy = add ("/lib/proxy.wav", { { "Description", "proxy" } });

    // A sequence converts to an array, not to a record; a userdata without a metatable does not
    // convert at all, and must come back as this record's error rather than stop the worker.
    LuaWorkQueue queue (controller.get(),
        "function processMetadata (r) if r.Description == 'list' then return true, { 'x', 'y' } end "
        "return true, { Notes = newproxy (false) } end");
    queue.processRecord (list, nullptr);
    queue.processRecord (proxy, nullptr);
    // The second record raises the alert, so by now the first one has been handled as well.
    ASSERT_TRUE (qltest::waitUntil ([&] { return alerts.count() == 1; }));

    // The prefix alone is compared, as the rest of the message comes from the failed conversion.
    EXPECT_TRUE (alerts.alerts()[0].text.startsWith ("[ ERROR ] 2:")) << alerts.alerts()[0].text;
    // The list counts as processed though it writes nothing; the record that ended in an error
    // does not count.
    EXPECT_EQ (queue.getProcessedCount(), 1);
    EXPECT_EQ (scalar ("select count(*) from Vorlanmetadata where Notes is not null and Notes <> ''"), "0");
}

TEST_F (LuaWorkQueues, UndoWritesEmptyTextForAFieldTheRecordLackedAndNullForANullOne)
{
    RecordingProvider provider;
    auto record = boost::make_shared<QLCFDictionary>();
    // The record covers three cases: Category is present but null, Notes has a text, and
    // Description is missing.
    record->setNull ("Category");
    record->setString ("old", "Notes");
    provider.records[5] = record;
    juce::UndoManager undo;

    LuaWorkQueue queue (&provider, "function processMetadata (r) "
                                   "return true, { Description = 'new', Category = 'new', Notes = 'new' } end");
    queue.processRecord (5, &undo);
    // The change has to be made before it can be undone, so the queue is drained before undo is
    // called.
    drain (queue);

    ASSERT_TRUE (undo.undo());
    // Update 0 is the hook's result and update 1 is what undo wrote.
    ASSERT_EQ (provider.updates.size(), 2u);
    const auto& undone = *provider.updates[1];
    EXPECT_EQ (undone.count(), 3);
    EXPECT_EQ (undone.getValueType ("Description"), QLCFDictionary::typeString);
    EXPECT_EQ (undone.getString ("Description"), "");
    EXPECT_TRUE (undone.isNull ("Category"));
    EXPECT_EQ (undone.getString ("Notes"), "old");
}

TEST_F (LuaWorkQueues, UndoThroughTheLibraryRestoresEmptyAndNullFieldsAsEmpty)
{
    const int id = add ("/lib/undo.wav", { { "Description", "" } });
    // Sets a real NULL through SQL, so that the record holds an empty Description next to a null
    // Category. Notes is not touched by the hook and has to stay as it is.
    execute ("update Vorlanmetadata set Category = NULL, Notes = 'kept' where RecID = " + juce::String (id));
    juce::UndoManager undo;

    LuaWorkQueue queue (controller.get(), "function processMetadata (r) return true, { Description = 'new', Category = 'new' } end");
    queue.processRecord (id, &undo);
    // An empty record is given here, yet the hook still returns its two fields, so this change is
    // processed and counted like the first.
    queue.processMetadataChangeWithUndo (id, boost::make_shared<QLCFDictionary>(), &undo);
    drain (queue);

    EXPECT_EQ (queue.getProcessedCount(), 2);
    EXPECT_EQ (scalar ("select Description, Category, Notes from Vorlanmetadata where RecID = " + juce::String (id)), "new|new|kept");
    // One undo has to restore the fields and leave nothing more to undo, though two changes were
    // queued with this manager. SQLite's quote shows an empty text as '' and a null as NULL, so
    // the query can tell them apart.
    ASSERT_TRUE (undo.undo());
    // The library reads neither empty nor null columns into the record, so both count as
    // lacked and come back as empty text.
    EXPECT_EQ (scalar ("select quote(Description), quote(Category), Notes from Vorlanmetadata where RecID = " + juce::String (id)),
               "''|''|kept");
    EXPECT_FALSE (undo.canUndo());
}

TEST_F (LuaWorkQueues, FailingInitScriptFinishesTheQueueButScriptsStillRun)
{
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter installed (alerts);
    qltest::LogCapture log;
    const int id = add ("/lib/a.wav", { { "Description", "a" } });

    LuaWorkQueue queue (controller.get(), "this is not lua");
    ASSERT_TRUE (qltest::waitUntil ([&] { return alerts.count() == 1; }));
    EXPECT_TRUE (alerts.alerts()[0].text.startsWith ("[ ERROR ] 1:[string \"this is not lua\"]:1:"));
    // An error at the start goes to the alert and not to the log; the late script error further
    // down does the opposite.
    EXPECT_FALSE (log.contains ("[ ERROR ]"));
    EXPECT_TRUE (queue.isFinished());

    // This defines a valid hook, but on a finished queue: the script runs, and the record queued
    // next is skipped all the same.
    queue.runScript ("function processMetadata (r) return true, { Notes = 'x' } end qlprint ('script ran')");
    queue.processRecord (id, nullptr);
    queue.runScript ("error ('late', 0)");
    // The queue was finished before this call, so drain does not show that the scripts are done.
    // The wait for the log line below does.
    drain (queue);
    // The queue finished with the failed start: the scripts still run in order on its thread.
    ASSERT_TRUE (qltest::waitUntil ([&] { return log.contains ("[ ERROR ] 1:late"); }));
    ASSERT_TRUE (qltest::deliverPostedMessages());   // shows that the late error posts no alert

    EXPECT_TRUE (log.contains ("script ran"));
    EXPECT_TRUE (log.contains ("[ ERROR ] 1:late"));
    EXPECT_EQ (alerts.count(), 1);
    EXPECT_EQ (queue.getProcessedCount(), 0);
    EXPECT_EQ (scalar ("select count(*) from Vorlanmetadata where Notes = 'x'"), "0");
}

TEST_F (LuaWorkQueues, ProcessDictionaryAddsTheHooksRecordWithThePacketsModeAndFlag)
{
    RecordingProvider provider;
    LuaWorkQueue queue (&provider,
        "function processMetadata (r) if r.Description == 'keep' then return false end "
        "return true, { Description = 'changed' } end");

    // The first dictionary is replaced by the hook's table, the second is refused by the hook, and
    // the third is null.
    auto replaced = boost::make_shared<QLCFDictionary>();
    replaced->setString ("orig", "Description");
    auto kept = boost::make_shared<QLCFDictionary>();
    kept->setString ("keep", "Description");
    queue.processDictionary (replaced, 7, true);
    queue.processDictionary (kept, 2, false);
    queue.processDictionary (nullptr, 1, false);
    drain (queue);

    // The null dictionary adds nothing. For the other two, mode and flag arrive as they were
    // queued.
    ASSERT_EQ (provider.added.size(), 2u);
    EXPECT_EQ (provider.added[0].record->getString ("Description"), "changed");
    EXPECT_TRUE (provider.added[0].check);
    EXPECT_EQ (provider.added[0].mode, 7);
    EXPECT_TRUE (provider.added[0].dirty);
    // When the hook returns false the dictionary is still added, and it is the same object that
    // was queued, not a copy.
    EXPECT_EQ (provider.added[1].record, kept);
    EXPECT_EQ (provider.added[1].mode, 2);
    EXPECT_FALSE (provider.added[1].dirty);
    // Dictionaries do not enter the processed count, unlike records.
    EXPECT_EQ (queue.getProcessedCount(), 0);
}

TEST_F (LuaWorkQueues, DestroyingRunsQueuedScriptsSkipsRecordsAndClosesTheState)
{
    qltest::LogCapture log;
    const int id = add ("/lib/a.wav");

    // newproxy (true) makes a userdata with a metatable of its own. The global keeps it alive, so
    // its __gc runs when the state is closed and leaves a line in the log.
    auto queue = std::make_unique<LuaWorkQueue> (controller.get(),
        "function processMetadata (r) qlprint ('hook ran') return false end "
        "keeper = newproxy (true) getmetatable (keeper).__gc = function () qlprint ('state closed') end");
    // While this script runs, the record and the second script are still waiting when the queue is
    // destroyed.
    queue->runScript (busyScript);
    queue->processRecord (id, nullptr);
    queue->runScript ("qlprint ('script ran')");
    queue.reset();

    // The log can be read at once because destroying the queue waits for its thread to end.
    const auto lines = log.lines();
    EXPECT_EQ (lines.indexOf ("Do Finish"), 0);
    EXPECT_FALSE (lines.contains ("hook ran"));
    // indexOf gives -1 for a missing line. Since "script ran" has to be above 0, both lines are
    // proved present, and the state closes after the last script.
    EXPECT_GT (lines.indexOf ("state closed"), lines.indexOf ("script ran"));
    EXPECT_GT (lines.indexOf ("script ran"), 0);
}

TEST_F (LuaWorkQueues, AnErrorOfTheLastRecordIsShownThoughTheQueueFinishedBeforeItArrived)
{
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter installed (alerts);
    const int id = add ("/lib/a.wav");

    LuaWorkQueue queue (controller.get(), "function processMetadata (r) error ('last record', 0) end");
    queue.processRecord (id, nullptr);
    queue.finish();
    // Not pumping the message loop: the box is still on its way when the queue has finished.
    for (int i = 0; i < 6000 && ! queue.isFinished(); ++i)
        juce::Thread::sleep (10);
    ASSERT_TRUE (queue.isFinished());

    // The alert appears now, which shows that a finished queue still handles its own error message
    // as long as it exists.
    ASSERT_TRUE (qltest::deliverPostedMessages());
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].text, "[ ERROR ] 2:last record");
}

TEST_F (LuaWorkQueues, ErrorDeliveredAfterTheQueueWentDoesNothing)
{
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter installed (alerts);

    auto queue = std::make_unique<LuaWorkQueue> (controller.get(), "error ('init failed', 0)");
    // The queue's thread has ended by now, so the error is posted, but the object it was meant for
    // is gone. Delivering it must neither show an alert nor touch the old queue.
    queue.reset();   // the error message is still waiting in the message queue
    ASSERT_TRUE (qltest::deliverPostedMessages());
    EXPECT_EQ (alerts.count(), 0);
}

TEST_F (LuaWorkQueues, WithoutALuaStateOneAssertionIsLoggedAndLuaPacketsAreSkipped)
{
    qltest::LogCapture log;
    const int id = add ("/lib/a.wav");
    // Set before the queue is made and put back after the inner block, when the queue and its
    // thread are gone. Otherwise the state might still be made with the real factory.
    setLuaStateFactory (qltest::noLuaState);
    {
        LuaWorkQueue queue (controller.get(), "function processMetadata (r) return true, { Notes = 'x' } end");
        queue.runScript ("qlprint ('script ran')");
        queue.processRecord (id, nullptr);
        queue.processDictionary (boost::make_shared<QLCFDictionary>(), 0, false);
        // Even without a state the queue has to work through its packets and reach the finished
        // state, or this wait would fail.
        drain (queue);
        EXPECT_EQ (queue.getProcessedCount(), 0);
    }
    setLuaStateFactory (nullptr);

    // One assertion stands for the failed start; the three skipped packets add none.
    EXPECT_EQ (countAssertionLines (log), 1);
    EXPECT_FALSE (log.contains ("script ran"));
    // Just the record added at the top is there, so the queued dictionary did not reach the
    // library.
    EXPECT_EQ (scalar ("select count(*) from Vorlanmetadata"), "1");
}

TEST_F (LuaWorkQueues, ScriptsSeeTheLibraryAsQLDatabase)
{
    qltest::LogCapture log;
    // The colon calls show that QLDatabase is an object with methods, and the second line prints
    // the globals supportPath, ql.null and yajl.
    LuaWorkQueue queue (controller.get(), "qlprint (QLDatabase:getDatabaseName () .. ':' .. QLDatabase:recordCount ()) "
                                          "qlprint (supportPath .. ' ' .. tostring (ql.null) .. ' ' .. type (yajl))");
    drain (queue);
    // contains compares whole lines, so the name and the count 0 of the empty library have to
    // match exactly.
    EXPECT_TRUE (log.lines().contains (controller->getDatabaseName() + ":0"));
    EXPECT_TRUE (log.lines().contains (support.get().getFullPathName() + " null table"));
}
