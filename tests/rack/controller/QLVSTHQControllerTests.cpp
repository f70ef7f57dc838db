/*
 * Drives the rack controller through opening, moving, closing, bypassing and showing editors, and
 * compares its slots and state trees with the audition chain, the log and the files it writes.
 * RackSlots serves the tests without editor windows, and RackEditors adds the registered main
 * window that the controller needs before it makes one. An opened plug-in reaches the chain by a
 * posted message, so tests deliver or await messages before they rely on the chain, while a slot
 * move reaches it within the call.
 */
#include "RackControllerTestSupport.h"

#include "app/preferences/QLApplication.h"
#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteStatement.h"
#include "database/sqlite/SQLiteValues.h"
#include "platform/displays/QLDisplays.h"
#include "rack/editors/QLEditorProbe.h"
#include "rack/catalogue/QLPlugInDatabase.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "../catalogue/BridgeTestPaths.h"

#include <csignal>
#include "rack/editors/QLVSTPCWindow.h"
#include "rack/editors/QLWindowPacking.h"
#include "rack/hosting/VSTPlugInSupport.h"
#include "sampler/engine/midi/QLMidiLearn.h"

#include <thread>

namespace
{
using racktest::RackFixture;

struct RackSlots : public RackFixture
{
};

TEST_F (RackSlots, AnOpenedPlugInIsNamedUnbypassedAndReachesTheChainWithTheFlagItsTreeHoldsThen)
{
    ASSERT_TRUE (open (4).wasOk());
    auto tree = rack->getSlotStateTree (4);
    EXPECT_FALSE ((bool) tree["bypassed"]);
    EXPECT_EQ (tree["name"].toString(), rack->getSlotEffect (4)->getDescriptiveName());
    EXPECT_GT (rackChanges, 0);

    // The chain hears of it after the call: a recall's flag set meanwhile is the one it gets.
    EXPECT_EQ (chain.getPlugIn (4), nullptr);
    tree.setProperty ("bypassed", true, nullptr);
    ASSERT_TRUE (qltest::waitUntil ([&] { return chain.getPlugIn (4) != nullptr; }));
    EXPECT_EQ (chain.getPlugIn (4), rack->getSlotEffect (4));
    EXPECT_TRUE (chain.isBypassed (4));
    EXPECT_TRUE (rack->hasAnyPlugIn());
}

TEST_F (RackSlots, AFailedOpenLeavesTheSlotAsItWasAndAMovedFileOpensThroughTheCatalogue)
{
    ASSERT_TRUE (open (1).wasOk());
    const auto before = rack->getSlotEffect (1);

    auto missing = testPlugIn();
    // Path and ID are both wrong. With the right ID the catalogue would supply the real path and
    // the open would succeed, as it does for the moved plug-in below.
    missing.fileOrIdentifier = "/nowhere/Missing.vst3";
    missing.uniqueId = 12345;
    const int changes = rackChanges;
    const auto failed = rack->openPlugInInSlot (missing, rack->getFormat ("VST3"), 1, false, false);
    EXPECT_EQ (failed.getErrorMessage(), "unable to open plugin");
    // A failed open signals a rack change too, exactly once.
    EXPECT_EQ (rackChanges, changes + 1);
    // The same effect object as before: the slot is not emptied for an open that fails.
    EXPECT_EQ (rack->getSlotEffect (1), before);

    // Same maker, ID and format as a catalogued plug-in: the second attempt uses its path.
    auto moved = testPlugIn();
    moved.fileOrIdentifier = "/old/place/QLTestPlugIn.vst3";
    EXPECT_TRUE (rack->openPlugInInSlot (moved, rack->getFormat ("VST3"), 2, false, false).wasOk());
    EXPECT_NE (rack->getSlotEffect (2), nullptr);
}

TEST_F (RackSlots, EachOpenOnAFilledRackRewritesTheLastStateAndAnEmptyRackLeavesItAlone)
{
    const auto last = QLVSTHQController::getLastStateFile();
    // A marker text. That it survives saveLastState shows that an empty rack does not overwrite
    // the state kept from earlier.
    ASSERT_TRUE (last.replaceWithText ("earlier"));
    rack->saveLastState();
    EXPECT_EQ (last.loadFileAsString(), "earlier");

    ASSERT_TRUE (open (0).wasOk());
    EXPECT_EQ (last.loadFileAsString(), "earlier");   // the rack was empty before this open
    // Slot states are read from the chain through getSlotState, so the next save has something to
    // write for slot 0 only once this has run.
    qltest::deliverPostedMessages();                   // the audition chain has the plug-in
    ASSERT_TRUE (open (1).wasOk());
    const auto written = last.loadFileAsString();
    EXPECT_TRUE (written.contains ("<key>slotnumber</key>"));
    EXPECT_TRUE (written.contains ("<integer>0</integer>"));
    // The save comes before the new plug-in is in the rack, so the file is one open behind: after
    // slots 0 and 1 were opened it holds slot 0 alone.
    EXPECT_FALSE (written.contains ("<integer>1</integer>"));
    EXPECT_FALSE (last.getSiblingFile ("lastdspstatebu.plist").exists());
}

TEST_F (RackSlots, InsertMovesShiftTheSlotsBetweenAndHandTheChainTheNewOrder)
{
    struct Case { int from, to; std::array<int, 4> order; };   // what slots 2..5 hold, by original slot
    // Moving 2 to 5 shifts the plug-ins of 3 and 4 down to slots 2 and 3 and puts the moved one in
    // slot 4, in front of the one in 5, which stays. Moving 5 to 2 puts it in slot 2 itself and
    // pushes the others up by one. Neighbours swap: for 2 to 3, placing it in front of slot 3
    // would change nothing.
    const Case cases[] = {
        { 2, 5, { 3, 4, 2, 5 } },
        { 5, 2, { 5, 2, 3, 4 } },
        { 2, 3, { 3, 2, 4, 5 } },
    };

    for (const auto& c : cases)
    {
        // Keyed by the slot a plug-in was opened in, so a number from order looks it up directly.
        // In the first case i is 0, order[0] is 3, and slot 2 must hold original[3].
        std::map<int, QLVSTEffect::Ptr> original;
        for (int slot = 2; slot <= 5; ++slot)
        {
            ASSERT_TRUE (open (slot).wasOk());
            original[slot] = rack->getSlotEffect (slot);
        }

        rack->moveSlot (c.from, c.to, true);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ (rack->getSlotEffect (2 + i), original[c.order[(size_t) i]]) << c.from << "->" << c.to << " slot " << 2 + i;
            // The new order goes to the chain as one complete support through setChain, and it has
            // to agree with the rack slot by slot.
            ASSERT_NE (lastChain, nullptr);
            EXPECT_EQ (lastChain->getSlot (2 + i), original[c.order[(size_t) i]]);
        }
        // Nothing is pushed beyond the range between the two slots.
        EXPECT_EQ (rack->getSlotEffect (6), nullptr);
        rack->closeAllPlugIns (false);
        // Cleared so that the next case cannot pass on the support of this one.
        lastChain = nullptr;
    }
}

TEST_F (RackSlots, AReplaceMoveClosesTheTargetWithDeferredDeletionAndEmptiesTheSource)
{
    ASSERT_TRUE (open (2).wasOk());
    ASSERT_TRUE (open (5).wasOk());
    qltest::deliverPostedMessages();
    const auto moving = rack->getSlotEffect (5);
    // Only the name is kept. A Ptr to the effect in slot 2 would keep it alive, and the wait for
    // its destructor below would fail.
    const auto closedName = rack->getSlotEffect (2)->getName();

    // Delivered messages would run the deleter: hold them until it is checked.
    log.clear();
    rack->moveSlot (5, 2, false);
    EXPECT_TRUE (log.contains ("Delayed Deletion Scheduled:" + closedName));
    EXPECT_FALSE (log.contains ("~QLVSTEffect"));
    EXPECT_EQ (rack->getSlotEffect (2), moving);
    EXPECT_EQ (rack->getSlotEffect (5), nullptr);
    ASSERT_EQ (moves.size(), 1);
    EXPECT_EQ (moves[0], std::make_tuple (5, 2, false));
    // No message has been delivered yet: movePlugIn is called within moveSlot, unlike the posted
    // hand-over after an open.
    EXPECT_EQ (chain.getPlugIn (2), moving);

    ASSERT_TRUE (qltest::waitUntil ([&] { return log.contains ("~QLVSTEffect"); }));
    const auto lines = log.lines();
    // JUCE calls handleAsyncUpdate on the message thread. Its line coming before the destructor's
    // shows that the effect was deleted from there and not inside moveSlot.
    EXPECT_LT (lines.indexOf ("AudioPlugInDeleter::handleAsyncUpdate"), lines.indexOf ("~QLVSTEffect " + closedName));
}

TEST_F (RackSlots, SummariesFlagsAndTheChainFollowTheSlots)
{
    const auto empty = rack->getSlotSummaries();
    // One element for each slot, filled or not, so the index is the slot number; an empty slot is
    // void.
    ASSERT_EQ (empty.size(), 24);
    for (int i = 0; i < 24; ++i)
        EXPECT_TRUE (empty[i].isVoid());
    // With false, a rack without an active plug-in gives null; with true, a support is made even
    // for an empty rack.
    EXPECT_EQ (rack->makePlugInSupport (false), nullptr);
    EXPECT_NE (rack->makePlugInSupport (true), nullptr);

    ASSERT_TRUE (open (3).wasOk());
    // The plug-in has to be in the chain before the bypass is set, since the check below asks the
    // chain and not the rack.
    qltest::deliverPostedMessages();
    rack->setSlotBypass (3, true);
    EXPECT_TRUE (chain.isBypassed (3));
    EXPECT_EQ (rack->makePlugInSupport (false), nullptr);   // bypassed: nothing active
    rack->setSlotBypass (3, false);
    rack->setSlotMonitorOnly (3, true);

    const auto summaries = rack->getSlotSummaries();
    EXPECT_EQ (summaries[3]["name"].toString(), rack->getSlotEffect (3)->getName());
    EXPECT_FALSE ((bool) summaries[3]["bypassed"]);
    EXPECT_TRUE ((bool) summaries[3]["monitoronly"]);

    // Monitor-only does not make a slot inactive: with the bypass off again, slot 3 alone is
    // enough for a support.
    auto support = rack->makePlugInSupport (false);
    ASSERT_NE (support, nullptr);
    EXPECT_EQ (support->getSlot (3), rack->getSlotEffect (3));
    // The first number past the last slot, 23, answers null.
    EXPECT_EQ (rack->getSlotEffect (24), nullptr);
}

//==============================================================================
struct RackEditors : public RackFixture
{
    RackEditors()
    {
        mainWindow.setSize (600, 400);
        mainWindow.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        mainWindow.setVisible (true);
        // Showing an editor makes no window until some content is registered here.
        rack->registerContent (&mainWindow);
    }

    // The editors are closed here because mainWindow belongs to this class and is destroyed before
    // the base destructor runs. The preference lives in the application object, not in the
    // fixture, so it would otherwise carry over into later tests.
    ~RackEditors() override
    {
        QLApplication::getInstance()->v5Prefs.removeProperty ("unifyDSPWindows", nullptr);
        rack->closeAllEditors();
        mainWindow.removeFromDesktop();
    }

    // Null both for a slot without a holder and for a holder without a window. The holder owns the
    // window, so the pointer must not be used after closeEditor.
    QLVSTPCWindow* windowOf (int slot) const
    {
        auto* holder = rack->getHolder (slot);
        return holder != nullptr ? holder->window.get() : nullptr;
    }

    juce::Component mainWindow;
};

// A plug-in whose editor aborts is added with its editor shown: the editor is tried in the bridge
// program first, which dies in its place; the plug-in stays in its slot and processes, its editor
// is kept shut and the user told. A good plug-in's editor still opens after its own check.
TEST_F (RackEditors, AnEditorThatCrashesInTheBridgeIsNotOpenedAndTheProgramGoesOn)
{
    // The probe is shared by the whole process, so its program is put back at the end. Forgetting
    // at both ends keeps verdicts reached with one program from being used with the other.
    auto& probe = QLEditorProbe::shared();
    const auto shippedProgram = probe.settings.program;
    probe.settings.program = bridgepaths::editorHost();
    probe.forget();
    QLRecordingAlertPresenter boxes;
    QLScopedAlertPresenter scoped (boxes);

    const auto crashing = describe (bridgepaths::faultyPlugIns().getChildFile ("QLEditorCrashTestPlugIn.vst3").getFullPathName(), "VST3");
    // The open succeeds even though the editor cannot be shown: its result speaks for the plug-in,
    // not for the window.
    ASSERT_TRUE (rack->openPlugInInSlot (crashing, rack->getFormat ("VST3"), 0, true, false).wasOk());
    EXPECT_NE (instanceIn (0), nullptr);
    EXPECT_EQ (windowOf (0), nullptr);
    EXPECT_FALSE (log.contains ("OPENED EDITOR"));
    // A process ended by a signal is reported as 128 plus the signal number. SIGABRT is 6 on
    // Linux, which makes the status 134.
    EXPECT_TRUE (log.contains ("The plug-in editor crashed the bridge (status " + juce::String (128 + SIGABRT) + ")"));
    ASSERT_EQ (boxes.count(), 1);
    EXPECT_EQ (boxes.alerts().front().title, "Plug-in Editor");

    // The verdict is kept: showing it again asks the bridge nothing more and opens nothing.
    rack->showEditor (0, false);
    EXPECT_EQ (windowOf (0), nullptr);
    // The box does come again, so a user who asks for this editor is told a second time why none
    // appears.
    EXPECT_EQ (boxes.count(), 2);

    ASSERT_TRUE (open (1, true).wasOk());
    EXPECT_NE (windowOf (1), nullptr);
    EXPECT_TRUE (log.contains ("OPENED EDITOR"));

    probe.settings.program = shippedProgram;
    probe.forget();
}

TEST_F (RackEditors, ANewEditorWindowIsMadeAtItsRememberedPlaceAndItsCloseButtonOnlyHidesIt)
{
    ASSERT_TRUE (open (0, true).wasOk());
    EXPECT_TRUE (log.contains ("Creating Editor:0"));
    EXPECT_TRUE (log.contains ("OPENED EDITOR"));
    auto* window = windowOf (0);
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (window->isVisible());
    EXPECT_TRUE ((bool) rack->getSlotStateTree (0)["visible"]);

    window->userTriedToCloseWindow();
    EXPECT_EQ (windowOf (0), window);
    EXPECT_FALSE (window->isVisible());
    EXPECT_FALSE ((bool) rack->getSlotStateTree (0)["visible"]);

    // Shown again: the same window.
    rack->toggleEditor (0);
    EXPECT_EQ (windowOf (0), window);
    EXPECT_TRUE (window->isVisible());

    window->setTopLeftPosition (140, 160);
    const auto place = window->getScreenPosition();
    // Unlike the close button, closeEditor destroys the window, so its position has to be kept
    // outside it for the next showEditor to use.
    rack->closeEditor (0);
    EXPECT_EQ (windowOf (0), nullptr);
    rack->showEditor (0, false);
    ASSERT_NE (windowOf (0), nullptr);
    EXPECT_EQ (windowOf (0)->getScreenPosition(), place);
}

// The editor's title bar, as the window manager reads it from the X window, names the plug-in
// the user opened; the window keeps an identity of its own that no other editor shares.
TEST_F (RackEditors, TheEditorWindowsTitleNamesItsPlugIn)
{
    ASSERT_TRUE (open (0, true).wasOk());
    auto* window = windowOf (0);
    ASSERT_NE (window, nullptr);
    ASSERT_NE (window->getPeer(), nullptr);
    const auto name = instanceIn (0)->getName();
    ASSERT_TRUE (name.isNotEmpty());
    // xdotool takes the X window ID as a number. JUCE returns the native handle as a pointer, so
    // it passes through an integer of pointer size before it becomes decimal text.
    const auto id = juce::String ((juce::int64) (juce::pointer_sized_uint) window->getPeer()->getNativeHandle());
    juce::String title;
    // Another process reads the title from the X server, so it may take a moment to appear and is
    // polled. If xdotool does not start, the title is empty, which cannot equal the name checked
    // above. It is declared outside the lambda so that a failure prints the last answer.
    EXPECT_TRUE (qltest::waitUntil ([&]
    {
        juce::ChildProcess xdotool;
        title = xdotool.start (juce::StringArray { "xdotool", "getwindowname", id }) ? xdotool.readAllProcessOutput().trim() : juce::String();
        return title == name;
    })) << title;
    EXPECT_TRUE (window->getWindowIdentity().startsWith ("QLVST_"));
}

TEST_F (RackEditors, WithoutTheMainWindowNoEditorWindowIsMade)
{
    rack->registerContent (nullptr);
    ASSERT_TRUE (open (0, true).wasOk());
    EXPECT_EQ (windowOf (0), nullptr);
    // The property is missing altogether, not false: without a window nothing has written it.
    EXPECT_FALSE (rack->getSlotStateTree (0).hasProperty ("visible"));
}

TEST_F (RackEditors, AUnifiedShowHidesTheOtherEditorsOnlyWhenThePreferenceIsSet)
{
    for (int slot : { 1, 3, 7 })
        ASSERT_TRUE (open (slot).wasOk());
    rack->showEditor (1, false);
    rack->showEditor (7, false);

    // The true asks for a unified show, but while the preference is unset it hides nothing.
    rack->showEditor (3, true);
    EXPECT_TRUE (windowOf (1)->isVisible() && windowOf (7)->isVisible());

    // Removed again in the fixture's destructor, which also runs when an assertion ends the test
    // early.
    QLApplication::getInstance()->v5Prefs.setProperty ("unifyDSPWindows", true, nullptr);
    rack->showEditor (3, true);
    EXPECT_FALSE (windowOf (1)->isVisible());
    EXPECT_FALSE (windowOf (7)->isVisible());
    EXPECT_TRUE (windowOf (3)->isVisible());
}

TEST_F (RackEditors, TheEditorIsPicturedIntoTheCatalogueAfterItsCreationAndTheRackSaved)
{
    ASSERT_TRUE (open (0, true).wasOk());
    const auto identifier = rack->getSlotEffect (0)->getImageIdentifier();
    const auto last = QLVSTHQController::getLastStateFile();
    // The rack was empty before this open, so the open itself saved nothing. The file that appears
    // later must come from the work that follows the editor's creation.
    EXPECT_FALSE (last.exists());

    ASSERT_TRUE (qltest::waitUntil ([&] { return last.exists(); }));

    // The row is read without a further wait, so the picture has to be stored by the time the
    // state file appears.
    auto connection = support.catalogue->getConnection();
    auto select = connection->prepare ("select length(image) from images where identifier=?");
    select->bindString (1, identifier);
    const auto row = select->executeAndFetchRow();
    // An SQLite statement keeps its read, and the lock with it, until it is reset.
    select->reset();
    ASSERT_FALSE (row.empty());
    EXPECT_GT (sqliteRowGetInt (row, 0), 0);
    EXPECT_TRUE (last.loadFileAsString().contains ("<key>visible</key>"));
}

TEST_F (RackEditors, ArrangingPacksEveryEditorIntoTheMainDisplaysUserArea)
{
    // The user area starts at 40, 30 and measures 1000 by 700, smaller than the display and offset
    // within it, so a layout that used the full display or forgot the offset would show.
    const QLScopedDisplays displays ({ { { 0, 0, 1280, 800 }, { 40, 30, 1000, 700 } } });
    for (int slot : { 0, 2 })
        ASSERT_TRUE (open (slot, true).wasOk());
    rack->closeEditor (2);
    rack->showEditor (2, false);
    windowOf (0)->setVisible (false);   // hidden windows are arranged too

    std::vector<QLPackedWindow> expected { { 0, windowOf (0)->getWidth(), windowOf (0)->getHeight() + 22 },
                                           { 2, windowOf (2)->getWidth(), windowOf (2)->getHeight() + 22 } };
    // The expected places come from the same packing function with the same sizes. What is tested
    // is that the controller feeds it the right rectangles and turns its answer into screen
    // positions.
    packWindowRectangles (expected, 1000, 700);

    rack->arrangeEditorWindows();
    for (const auto& e : expected)
    {
        ASSERT_TRUE (e.packed);
        // The packed rectangle is 22 taller than the window, which sits below that strip. A
        // rectangle packed at 0, 0 puts its window at 40, 52.
        EXPECT_EQ (windowOf (e.id)->getPosition(), juce::Point<int> (40 + e.x, 30 + e.y + 22)) << e.id;
    }
    // The two windows do not overlap.
    EXPECT_FALSE (windowOf (0)->getBounds().expanded (0, 11).intersects (windowOf (2)->getBounds().expanded (0, 11)));
}

//==============================================================================
TEST_F (RackSlots, TouchedParametersAreRecordedFromAnyThreadAndAClosedInstanceOnlyReachesMidiLearn)
{
    ASSERT_TRUE (open (0).wasOk());
    ASSERT_TRUE (open (6).wasOk());
    auto* instance = instanceIn (6);
    const auto untouched = rack->getTouchedParameters();
    // One child for each filled slot, in slot order, so child 0 is slot 0 and child 1 is slot 6.
    ASSERT_EQ (untouched.getNumChildren(), 2);
    EXPECT_FALSE (untouched.getChild (1).hasProperty ("touched_index"));

    // A plug-in may report a change from a thread of its own. The join before the next read makes
    // both reports complete by then.
    std::thread plugInThread ([&]
    {
        rack->audioProcessorParameterChanged (instance, 1, 0.5f);
        rack->audioProcessorParameterChanged (instance, 0, 0.5f);
    });
    plugInThread.join();

    const auto touched = rack->getTouchedParameters();
    ASSERT_EQ (touched.getNumChildren(), 2);
    EXPECT_FALSE (touched.getChild (0).hasProperty ("touched_index"));
    const auto fx = touched.getChild (1);
    EXPECT_EQ ((int) fx["slot"], 6);
    // Parameter 1 was reported first and 0 second: the index and the name follow the latest
    // report.
    EXPECT_EQ ((int) fx["touched_index"], 0);
    EXPECT_EQ (fx["touched_param"].toString(), instance->getParameters()[0]->getName (100));
    // A sum of bits, one for each touched parameter: parameters 1 and 0 give 2 + 1 = 3. It gathers
    // the touches, where touched_index keeps the last one.
    EXPECT_EQ (fx["touched_bi"].toString(), "3");
    EXPECT_EQ (fx.getNumChildren(), instance->getParameters().size());

    // A plug-in's own report goes the same way.
    instanceIn (0)->getParameters()[2]->setValueNotifyingHost (0.25f);
    // Parameter 2 alone gives 4. The record belongs to slot 0 and takes nothing over from slot 6.
    EXPECT_EQ (rack->getTouchedParameters().getChildWithProperty ("slot", 0)["touched_bi"].toString(), "4");

    auto learn = QLMidiLearn::getInstance();
    rack->closeSlot (6, true);
    learn->setLearning (true);
    // No slot holds this instance any more, so the change is not recorded as a touch, but while
    // learning is on it still arms the processor and its parameter 2.
    rack->audioProcessorParameterChanged (instance, 2, 0.1f);
    learn->setLearning (false);
    EXPECT_EQ (learn->getArmedProcessor(), instance);
    EXPECT_EQ (learn->getArmedParameterIndex(), 2);
    EXPECT_EQ (rack->getTouchedParameters().getNumChildren(), 1);   // slot 0 alone
}
}
