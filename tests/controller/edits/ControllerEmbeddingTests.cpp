/*
 * Tests writing library records into their sound files through embedSelectedJob. The fixture
 * installs an embedder that records what it is asked to write, then selects three rows; the user's
 * embed script may change a record before the embedder sees it. Success clears the record's dirty
 * flag, a failed or missing file is offered in an alert afterwards, and an error in the script
 * ends the run with its own alert. One test runs the work in a progress job in order to cancel it.
 */
#include "../EditsTestSupport.h"

#include "foundation/threads/QLFlexiProgressThread.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "transfer/embedding/QLEmbedQueue.h"

#include <lua.hpp>

namespace qltest
{
/** Three dirty records: "a.wav" and "b.wav" exist in the support folder, "c.wav" does not. An
    embedder in place of the metadata writers records the files and fails for "b.wav". */
struct ControllerEmbedding : public ControllerEdits
{
    QLRecordingAlertPresenter alerts;
    // Refers to alerts and, as the later member, is destroyed before it.
    std::unique_ptr<QLScopedAlertPresenter> scopedAlerts;
    juce::StringArray embedded;
    std::function<void()> onEmbed;

    ControllerEmbedding()
    {
        scopedAlerts = std::make_unique<QLScopedAlertPresenter> (alerts);
        // The embedder is set outside the fixture and captures this, so the destructor has to take
        // it out again or a later embed would call into a dead fixture.
        setMetadataEmbedder ([this] (const juce::File& file, const QLCFDictionary& record, lua_State*)
        {
            embedded.add (file.getFileName() + ":" + record.getString ("Description"));
            // Runs after the file is noted and before the result goes back, so a test can signal
            // an exit in the middle of a row.
            if (onEmbed)
                onEmbed();
            return file.getFileName() == "b.wav" ? juce::Result::fail ("verification failure") : juce::Result::ok();
        });
    }

    ~ControllerEmbedding() override  { setMetadataEmbedder ({}); }

    void openFiles()
    {
        openLibrary (3);
        for (int i = 0; i < 3; ++i)
        {
            const auto name = juce::String::charToString ((juce::juce_wchar) ('a' + i)) + ".wav";
            if (i < 2)
                support.child (name).replaceWithText ("RIFF");
            auto change = boost::make_shared<QLCFDictionary>();
            change->setString (support.child (name).getFullPathName(), "FilePath");
            change->setString ("Embed me", "Description");
            library->updateRecord (ids[(size_t) i], change);
            // Set after the update, so the flag doesn't depend on what updateRecord does to it.
            library->setDirtyFlag (ids[(size_t) i], true);
        }
        // Selected last, because a written record lists the results again and drops the selection.
        content.table.selectRangeOfRows (0, 2);
    }

    void writeScript (const char* text)  { support.child ("embedscript.lua").replaceWithText (text); }
    bool dirty (int index)  { return library->getFieldForRecID (ids[(size_t) index], "_Dirty").getIntValue() != 0; }
};

TEST_F (ControllerEmbedding, ABrokenEmbedScriptIsToldAndTouchesNoFile)
{
    openFiles();
    writeScript ("this is not lua (");

    controller().embedSelectedJob (nullptr);

    // The syntax error stops the run before the first file, so there is no row half done and the
    // records stay dirty.
    EXPECT_TRUE (embedded.isEmpty());
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "ERROR");
    EXPECT_TRUE (alerts.alerts()[0].text.startsWith ("[ ERROR ] 1:")) << alerts.alerts()[0].text;
    EXPECT_TRUE (dirty (0));
}

TEST_F (ControllerEmbedding, WithoutAnEmbedScriptEveryRecordGoesInAsTheLibraryHoldsIt)
{
    // The module is the user's own: not having one is no error, and the log says so once.
    openFiles();
    support.child ("embedscript.lua").deleteFile();
    qltest::LogCapture log;

    controller().embedSelectedJob (nullptr);

    // c.wav doesn't exist and so doesn't reach the embedder.
    EXPECT_EQ (embedded, juce::StringArray ({ "a.wav:Embed me", "b.wav:Embed me" }));
    EXPECT_FALSE (dirty (0));
    ASSERT_TRUE (waitUntil ([&] { return alerts.count() > 0; }));
    ASSERT_EQ (alerts.count(), 1);   // only the offer of b.wav and the missing c.wav
    EXPECT_EQ (alerts.alerts()[0].title, "Embedding Error");
    EXPECT_FALSE (log.contains ("module 'embedscript' not found"));
}

TEST_F (ControllerEmbedding, SuccessClearsTheDirtyFlagAndFailuresAreOfferedAsEmbedErrors)
{
    openFiles();
    // The script's table replaces the record before the write.
    writeScript ("function embedMetadata (md, stem, info)\n"
                 "  md.Description = md.Description .. ' (' .. tostring (info.currentstem) .. ')'\n"
                 "  return true, md\n"
                 "end\n");

    controller().embedSelectedJob (nullptr);

    // Both files see a currentstem of 1, so it doesn't count the records of the run.
    EXPECT_EQ (embedded, juce::StringArray ({ "a.wav:Embed me (1)", "b.wav:Embed me (1)" }));
    EXPECT_FALSE (dirty (0));
    EXPECT_TRUE (dirty (1));
    EXPECT_TRUE (dirty (2));

    // b.wav failed and c.wav is missing: both are offered, and OK lists them.
    ASSERT_TRUE (waitUntil ([&] { return alerts.count() > 0 && ! content.handedFilter.isVoid(); }));
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "Embedding Error");
    EXPECT_EQ (content.handedFilter["vector"].toString(), "Embed Error");
    ASSERT_EQ (content.handedFilter["items"].size(), 2);
    // The items are record ids in row order: b.wav, then c.wav. a.wav is left out because it was
    // written.
    EXPECT_EQ ((int) content.handedFilter["items"][0], ids[1]);
    EXPECT_EQ ((int) content.handedFilter["items"][1], ids[2]);
}

TEST_F (ControllerEmbedding, AFailingScriptEndsTheRunWithoutListingTheRecord)
{
    openFiles();
    writeScript ("function embedMetadata (md) error ('refused') end\n");

    controller().embedSelectedJob (nullptr);
    ASSERT_TRUE (waitUntil ([&] { return alerts.count() > 0; }));
    // Shows that no offer of failed records follows the script's error.
    runMessageLoopFor (50);

    EXPECT_TRUE (embedded.isEmpty());
    ASSERT_EQ (alerts.count(), 1);   // the script's error, no offer of failed records
    EXPECT_EQ (alerts.alerts()[0].title, "ERROR");
    EXPECT_TRUE (alerts.alerts()[0].text.contains ("refused"));
    // The run ended in the first record's script, so that record counts as not written and stays
    // dirty.
    EXPECT_TRUE (dirty (0));
}

TEST_F (ControllerEmbedding, CancelStopsAfterTheCurrentRow)
{
    openFiles();
    writeScript ("-- no embedMetadata: the standard write\n");

    QLFlexiProgressThread job ("Embedding Metadata", true);
    onEmbed = [&job] { job.signalThreadShouldExit(); };
    // The body passes its own thread on, which gives embedSelectedJob something to ask for an
    // exit; the other tests pass nullptr.
    job.body = [] (QLFlexiProgressThread* thread) { QLAppController::getInstance()->embedSelectedJob (thread); };
    job.runThread();

    // The exit is signalled during a.wav. That row is still finished and its flag cleared, and
    // b.wav is not begun.
    EXPECT_EQ (embedded, juce::StringArray ({ "a.wav:Embed me" }));
    EXPECT_FALSE (dirty (0));
    EXPECT_TRUE (dirty (1));
}
}
