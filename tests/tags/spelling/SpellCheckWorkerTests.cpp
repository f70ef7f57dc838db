/*
 * Takes QLSpellCheckWorker through whole checks, with callbacks that stand in for the list of
 * results and its stored fields. startCheck is given rows and a field; the worker walks the
 * records, stops with a panel at each text that has a misspelt word, and goes on when that panel
 * commits or moves on. The walk runs beside the test, so the tests wait for a panel with the
 * expected text or for the finished count before they look at results.
 */
#include "SpellingTestLexicons.h"

#include "tags/spellcheck/QLSpellCheckSuggestions.h"
#include "tags/spellcheck/QLSpellCheckWorker.h"
#include "widgets/components/indicators/QLNotificationMessage.h"

#include <atomic>
#include <mutex>

namespace
{
/** A worker over rows whose record id is row + 1 (0 for a row listed in noRecord), with the
    texts the test gives, recording what the controller's callbacks are asked. */
struct SpellCheckWorkerTest : public ::testing::Test
{
    qltest::SpellingTestLexicons lexicons;
    std::unique_ptr<QLSpellCheckWorker> worker;
    // Keyed by row, while fieldText is asked by record id, hence the subtraction of one there.
    std::map<int, juce::String> texts;
    juce::Array<int> noRecord;
    std::mutex lock;
    juce::Array<int> shownRows;
    juce::StringArray written;
    std::atomic<int> finished { 0 };
    // Goes from false to true only, so a single call on the wrong thread is still seen at the end.
    std::atomic<bool> recordAskedOffMessageThread { false };

    SpellCheckWorkerTest()
    {
        // Comes before the worker is built, so that no service it opens can read words ignored by
        // an earlier test.
        qltest::SpellingTestLexicons::clearIgnoreLists();
        worker = std::make_unique<QLSpellCheckWorker>();
        worker->setSize (800, 300);
        worker->recordForRow = [this] (int row)
        {
            if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
                recordAskedOffMessageThread = true;
            return noRecord.contains (row) ? 0 : row + 1;
        };
        worker->fieldText = [this] (int record, const juce::String&)
        {
            std::lock_guard<std::mutex> guard (lock);
            // The index operator inserts an empty text for a row the test did not give, so even
            // this read can change the map and needs the lock.
            return texts[record - 1];
        };
        worker->showRow = [this] (int row) { shownRows.add (row); };
        worker->writeField = [this] (int record, const juce::String& field, const juce::String& text)
        {
            written.add (juce::String (record) + " " + field + " " + text);
        };
        worker->checkFinished = [this] (QLSpellCheckWorker*) { ++finished; };
    }

    // Members are destroyed in reverse order, which would take away the texts and the lock before
    // the worker, declared above them. Ending the worker here keeps everything its callbacks use
    // alive until it is gone.
    ~SpellCheckWorkerTest() override  { worker = nullptr; }

    // A waiting panel can keep its old text, so it must also be enabled before it counts as
    // showing. Gives false if that does not happen in time.
    bool waitForPanelShowing (const juce::String& text)
    {
        return qltest::waitUntil ([&]
        {
            auto* panel = worker->getPanel();
            return panel != nullptr && panel->isEnabled() && panel->getOriginalText() == text;
        });
    }
};

TEST_F (SpellCheckWorkerTest, TheCommandsComeInTheirOrderAndTheMenuSwitchesTheIgnoreMode)
{
    juce::Array<juce::CommandID> ids;
    worker->getAllCommands (ids);
    // Compared in order, not as a set: 8 stands before 7.
    EXPECT_EQ (ids, juce::Array<juce::CommandID> ({ 11, 12, 1, 2, 3, 5, 6, 8, 7, 9, 10, 13 }));

    EXPECT_EQ (worker->getMenuBarNames(), juce::StringArray ("SpellCheck"));
    auto menu = worker->getMenuForIndex (0, "SpellCheck");
    juce::PopupMenu* mode = nullptr;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == "Ignore Mode")
            mode = it.getItem().subMenu.get();
    ASSERT_NE (mode, nullptr);
    juce::StringArray modes;
    // Joins id, text and tick into one string, with " *" for the ticked entry, so a single
    // comparison covers all three.
    for (juce::PopupMenu::MenuItemIterator it (*mode); it.next();)
        modes.add (juce::String (it.getItem().itemID) + " " + it.getItem().text + (it.getItem().isTicked ? " *" : ""));
    EXPECT_EQ (modes, juce::StringArray ({ "1 Temporary(Reset on relaunch) *", "2 Permanent" }));

    // The first argument is the item id from the list above: 2 turns tempLex off, 1 turns it on.
    worker->menuItemSelected (2, 0);
    EXPECT_FALSE ((bool) lexicons.app->v5Prefs.getProperty ("tempLex"));
    worker->menuItemSelected (1, 0);
    EXPECT_TRUE ((bool) lexicons.app->v5Prefs.getProperty ("tempLex"));

    juce::ApplicationCommandInfo info (QLSpellCheckWorker::commitAllCommand);
    worker->getCommandInfo (QLSpellCheckWorker::commitAllCommand, info);
    EXPECT_EQ (info.shortName, "Commit All");
    EXPECT_EQ (info.description, "Commit");
    EXPECT_EQ (info.categoryName, "SpellCheck");
    EXPECT_TRUE ((info.flags & juce::ApplicationCommandInfo::isDisabled) != 0);   // no panel
}

TEST_F (SpellCheckWorkerTest, CorrectRowsShowNoPanelAndEndWithTheNoticeAndCheckFinished)
{
    // The second text is made of words the worker passes over: two letters or fewer, a digit, an
    // underscore or an apostrophe. The third is empty.
    texts = { { 0, "the cat" }, { 1, "ab te 12teh teh_x hello's" }, { 2, "" } };
    worker->startCheck ({ 0, 1, 2 }, "Description");
    EXPECT_EQ (worker->getStatusText(), "Checking Description:");
    // The count is that of the rows handed in, and it is there as soon as startCheck returns.
    EXPECT_EQ (worker->getCountText(), "3");
    ASSERT_TRUE (qltest::waitUntil ([&] { return finished == 1 && worker->getNotice() != nullptr; }));
    EXPECT_EQ (worker->getPanel(), nullptr);
    EXPECT_TRUE (shownRows.isEmpty());
    EXPECT_FALSE (recordAskedOffMessageThread);
}

TEST_F (SpellCheckWorkerTest, TheWorkersRuleLeavesShortNumberedUnderscoredAndApostrophedWords)
{
    SSCELookupWord spelling;
    // "te" is left alone for its length, while "teh" with three letters is long enough to be
    // reported below.
    for (auto text : { "te", "teh1", "teh_", "teh's", "", "the cat" })
        EXPECT_FALSE (QLSpellCheckWorker::containsMisspeltWord (text, spelling)) << text;
    EXPECT_TRUE (QLSpellCheckWorker::containsMisspeltWord ("the teh", spelling));
}

TEST_F (SpellCheckWorkerTest, UpWhileTheThirdShowsReShowsTheSecondAndTheNextCommitFindsTheThirdAgain)
{
    // "cat" is correct, so row 2 never gets a panel and the shown rows are 0, 1 and 3.
    texts = { { 0, "teh one" }, { 1, "rian" }, { 2, "cat" }, { 3, "wnid" } };
    worker->startCheck ({ 0, 1, 2, 3 }, "Description");

    ASSERT_TRUE (waitForPanelShowing ("teh one"));
    worker->getPanel()->commitText();
    ASSERT_TRUE (waitForPanelShowing ("rian"));
    worker->getPanel()->moveToNext();
    ASSERT_TRUE (waitForPanelShowing ("wnid"));
    EXPECT_EQ (shownRows, juce::Array<int> ({ 0, 1, 3 }));

    // Goes back to the last record that was shown, row 1, and not to row 2 just before the present
    // one.
    EXPECT_TRUE (worker->getPanel()->keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    ASSERT_TRUE (waitForPanelShowing ("rian"));
    EXPECT_EQ (shownRows.getLast(), 1);
    EXPECT_EQ (worker->getShownRecord(), 2);

    // The walk resumes after row 1, passes the correct row 2 again and stops at row 3 a second
    // time.
    worker->getPanel()->commitText();
    ASSERT_TRUE (waitForPanelShowing ("wnid"));
    worker->getPanel()->moveToNext();
    ASSERT_TRUE (qltest::waitUntil ([&] { return finished == 1; }));
    // Two commits give two writes, even though no text was changed; moving on writes nothing.
    EXPECT_EQ (written, juce::StringArray ({ "1 Description teh one", "2 Description rian" }));
}

TEST_F (SpellCheckWorkerTest, UpOnTheFirstShownRecordOnlyShowsTheSpinner)
{
    texts = { { 0, "teh" }, { 1, "rian" } };
    worker->startCheck ({ 0, 1 }, "Description");
    ASSERT_TRUE (waitForPanelShowing ("teh"));
    // There is no earlier panel to go back to, so the spinner stays over the same text. moveToNext
    // still works from that state and leads to the next record.
    worker->getPanel()->keyPressed (juce::KeyPress (juce::KeyPress::upKey));
    ASSERT_TRUE (qltest::deliverPostedMessages());
    ASSERT_NE (worker->getPanel()->getSpinner(), nullptr);
    EXPECT_EQ (worker->getPanel()->getOriginalText(), "teh");
    worker->getPanel()->moveToNext();
    ASSERT_TRUE (waitForPanelShowing ("rian"));
}

TEST_F (SpellCheckWorkerTest, ARowWithoutARecordIsSkippedAndNoRowsClearTheWorker)
{
    texts = { { 0, "teh" }, { 1, "rian" } };
    // Record id 0 means that the row has no record. Its text is misspelt, so only the missing
    // record can explain why it is not shown.
    noRecord = { 0 };
    worker->startCheck ({ 0, 1 }, "Description");
    ASSERT_TRUE (waitForPanelShowing ("rian"));
    EXPECT_EQ (shownRows, juce::Array<int> ({ 1 }));

    // Set by hand, to see that a start without rows removes it. Such a start clears the worker but
    // does not count as a finished check.
    lexicons.app->temp.setProperty ("spellcheck", 1, nullptr);
    worker->startCheck ({}, {});
    EXPECT_EQ (worker->getPanel(), nullptr);
    EXPECT_FALSE (lexicons.app->temp.hasProperty ("spellcheck"));
    EXPECT_EQ (worker->getStatusText(), "");
    EXPECT_EQ (finished, 0);
}

TEST_F (SpellCheckWorkerTest, TheRecordIdsAreTakenWhenTheCheckStarts)
{
    texts = { { 0, "teh" }, { 1, "rian" } };
    worker->startCheck ({ 0, 1 }, "Description");
    // From here recordForRow would answer 0 for both rows. The panels still come, so the ids were
    // fetched before startCheck returned.
    noRecord = { 0, 1 };   // the results change while the walk runs: it keeps the ids it took
    ASSERT_TRUE (waitForPanelShowing ("teh"));
    worker->getPanel()->moveToNext();
    ASSERT_TRUE (waitForPanelShowing ("rian"));
    EXPECT_FALSE (recordAskedOffMessageThread);
}

TEST_F (SpellCheckWorkerTest, ACorrectionIsHandedOnVerbatim)
{
    // Double quotes, closing brackets and an apostrophe are characters that quoting for a query
    // could double or drop. The text must match both in the panel and in the write.
    const juce::String text ("teh \"quoted\" ]] ')");
    texts = { { 0, text } };
    worker->startCheck ({ 0 }, "Description");
    ASSERT_TRUE (waitForPanelShowing (text));
    worker->getPanel()->commitText();
    ASSERT_TRUE (qltest::waitUntil ([&] { return finished == 1; }));
    EXPECT_EQ (written, juce::StringArray ("1 Description " + text));
}
}
