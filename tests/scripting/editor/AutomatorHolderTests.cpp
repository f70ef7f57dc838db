/*
 * Drives an AutomatorHolder through its public calls and checks the order, positions, settings and
 * stored presets of its actions. Each test starts on a fresh lane from WorkflowLaneFixture, 400
 * wide, whose panels come from buildAction at a height of 60, so every expected position can be
 * worked out by hand. Drags are hand-made SourceDetails passed straight to the drop-target
 * methods, and menus, alerts and file choosers take answers that a test sets before the call.
 * Animated changes reach their final positions once the shared animator has been stepped, and a
 * long load needs the message loop to run before it is complete.
 */
#include "WorkflowTestSupport.h"

#include "ExternalTool.h"

#include "scripting/ui/ScriptMenuRunner.h"
#include "widgets/components/indicators/QLDragIndicator.h"

using qltest::WorkflowLaneFixture;

namespace
{
// JUCE's parser returns a void var for text it cannot read, so a slip in one of the literals shows
// up as a lane that loads nothing, not as a parse error.
juce::var laneDocument (const char* json)
{
    return juce::JSON::parse (juce::String (json));
}

// Takes the place of a palette item: for a "plugin" drag the lane reads the script to insert from
// the source component's name, which is why a drop of the source named "C" adds an action "C".
struct DragSource : juce::Component
{
    explicit DragSource (const juce::String& name)  { setName (name); }
};

// The description selects the kind of drag: "plugin" inserts a new action named after the source,
// "action" moves a panel that is already in the lane. The position is in the lane's own
// coordinates, so y can be compared directly with the panels' bounds.
juce::DragAndDropTarget::SourceDetails laneDrag (const char* description, juce::Component* source, int x, int y)
{
    return { juce::var (description), source, { x, y } };
}

// The items of a menu by id: text and whether it is enabled.
std::map<int, std::pair<juce::String, bool>> laneMenuItems (const juce::PopupMenu& menu)
{
    std::map<int, std::pair<juce::String, bool>> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        // Separators carry the id 0 in JUCE, so they would all land on one key of the map and hide
        // each other.
        if (item.itemID != 0)
            items[item.itemID] = { item.text, item.isEnabled };
    }
    return items;
}
}

using WorkflowLane = WorkflowLaneFixture;

// The y of the pointer decides the slot: the upper half of an action inserts before it, the lower
// half after it. The indicator has to show the same place that the drop will use, and has to be
// gone after a drop or an exit.
TEST_F (WorkflowLane, PaletteDropsInsertByTheHalfOfTheSlotUnderThePointer)
{
    DragSource plugin ("C");
    // An empty lane appends, with the indicator at the top.
    lane->itemDragEnter (laneDrag ("plugin", &plugin, 10, 300));
    ASSERT_NE (lane->getDragIndicator(), nullptr);
    EXPECT_EQ (lane->getDragIndicator()->getBounds(), juce::Rectangle<int> (0, 0, 400, 3));
    lane->itemDropped (laneDrag ("plugin", &plugin, 10, 300));
    EXPECT_EQ (lane->getDragIndicator(), nullptr);
    EXPECT_EQ (order(), "C");

    // Loading replaces the "C" dropped above, so the cases below start from exactly A at 0..60 and
    // B at 65..125.
    lane->loadWorkflow (laneDocument (R"([{"script_name": "A"}, {"script_name": "B"}])"));
    ASSERT_EQ (lane->getAction (1)->getY(), 65);   // 60 high, 5 apart

    struct Case { int y; int index; int indicatorY; };
    // A's middle is 30 and B's is 95. At y 40 the pointer is past A's middle, giving index 1 and
    // an indicator at 62, inside the gap of 60..65; y 70 is in B's upper half and gives the same
    // place. At y 126, just under B, the index is 2, while y 300 lies below every slot and gives
    // -1, which means append. Both draw the indicator at 127.
    for (const auto& c : { Case { 40, 1, 62 }, Case { 10, 0, 0 }, Case { 70, 1, 62 }, Case { 126, 2, 127 }, Case { 300, -1, 127 } })
    {
        EXPECT_EQ (lane->dropIndexFor ({ 10, c.y }), c.index) << c.y;
        lane->itemDragMove (laneDrag ("plugin", &plugin, 10, c.y));
        EXPECT_EQ (lane->getDragIndicator()->getY(), c.indicatorY) << c.y;
    }
    lane->itemDragExit (laneDrag ("plugin", &plugin, 10, 300));
    EXPECT_EQ (lane->getDragIndicator(), nullptr);

    lane->itemDropped (laneDrag ("plugin", &plugin, 10, 40));    // lower half of the first
    lane->itemDropped (laneDrag ("plugin", &plugin, 10, 10));    // upper half of the first
    lane->itemDropped (laneDrag ("plugin", &plugin, 10, 900));   // below every slot
    // Traced from "A B": y 40 inserts at 1 and gives "A C B", y 10 inserts at 0 and gives "C A C
    // B", and y 900 appends the last C.
    EXPECT_EQ (order(), "C A C B C");

    // A script that does not load adds nothing.
    DragSource broken ("broken");
    lane->itemDropped (laneDrag ("plugin", &broken, 10, 10));
    EXPECT_EQ (order(), "C A C B C");
}

TEST_F (WorkflowLane, LoadingSkipsUnnamedAndFailingActionsAndRenamesTheOldAppendAction)
{
    // Of the four elements two survive. The second has no script_name, the third names a script
    // for which buildAction returns null, and neither may leave a gap or stop the rest from
    // loading. The flags are strings, "1" for bypassed and "0" for not.
    lane->loadWorkflow (laneDocument (R"([
        {"script_name": "Append:Prepend Field", "actions": {"text": "pre"}, "bypassed": "1"},
        {"actions": {}},
        {"script_name": "broken"},
        {"script_name": "B", "bypassed": "0"}])"));
    EXPECT_EQ (order(), "Append Prepend Field B");
    EXPECT_TRUE (lane->getAction (0)->isBypassed());
    EXPECT_EQ (editorOf (lane->getAction (0))->getText(), "pre");

    // Saving writes the new name, so a workflow stored with the old one is converted the first
    // time it is saved again.
    const auto saved = lane->getWorkflow();
    ASSERT_EQ (saved.size(), 2);
    EXPECT_EQ (saved[0]["script_name"].toString(), "Append Prepend Field");
    EXPECT_EQ (saved[0]["bypassed"].toString(), "1");

    // New field names rebuild every panel from its script, keeping its settings.
    juce::Component::SafePointer<ViewComponent> before (lane->getAction (0));
    lane->setStringFields ({ "Description", "Notes" });
    // The SafePointer turns null when its component is deleted, which proves that the panel was
    // built anew and not just updated. The text and the bypass checked below therefore had to be
    // carried over from the old panel.
    EXPECT_EQ (before.getComponent(), nullptr);
    EXPECT_EQ (order(), "Append Prepend Field B");
    EXPECT_EQ (editorOf (lane->getAction (0))->getText(), "pre");
    EXPECT_TRUE (lane->getAction (0)->isBypassed());

    // What is not a workflow document changes nothing.
    for (const auto& bad : { juce::var(), juce::var ("text"), laneDocument (R"({"script_name": "A"})") })
    {
        // A void value, a plain string and a single object are all refused because the document
        // has to be an array of actions; the object fails even though it is a well-formed action.
        // The actions loaded before must stay as they are.
        lane->loadWorkflow (bad);
        EXPECT_EQ (order(), "Append Prepend Field B");
    }
}

TEST_F (WorkflowLane, AWorkflowOfOneSliceIsWholeWhenLoadingReturnsHoweverSlowItsActionsBuild)
{
    // Each action takes longer than a slice's time (as every action does on a busy machine):
    // what is read right after loading is still the whole workflow, and a longer one is done
    // from the message loop.
    lane->setActionLoader ([this] (const juce::String& name)
    {
        // Sleeping past the slice's time on every action means that a limit by time alone would
        // stop after the first one. The count of actions is what must decide how much is built
        // before loadWorkflow returns.
        juce::Thread::sleep ((int) AutomatorHolder::loadSliceMilliseconds + 5);
        return buildAction (name);
    });
    for (const int count : { 2, AutomatorHolder::loadSliceActions, AutomatorHolder::loadSliceActions + 2 })
    {
        juce::var workflow;
        for (int i = 0; i < count; ++i)
            workflow.append (laneDocument (i % 2 == 0 ? R"({"script_name": "A"})" : R"({"script_name": "B"})"));
        lane->loadWorkflow (workflow);
        // With loadSliceActions + 2 elements, loadSliceActions panels exist when the call returns
        // and two are left for the message loop. getWorkflow already has to report all of them,
        // since a save at this moment would otherwise lose the two.
        EXPECT_EQ (lane->getNumActions(), juce::jmin (count, AutomatorHolder::loadSliceActions)) << count;
        EXPECT_EQ (lane->getWorkflow().size(), count) << count;
        ASSERT_TRUE (qltest::waitUntil ([&] { return ! lane->isLoading(); })) << count;
        EXPECT_EQ (lane->getNumActions(), count) << count;
    }
}

TEST_F (WorkflowLane, ALongWorkflowOpensWholeAndLaidOutOneBelowTheOther)
{
    // Long enough that laying the lane out, or collecting the Lua state, after every added or
    // removed action (as opening and clearing once did) would take minutes.
    constexpr int count = 10000;
    juce::var workflow;
    for (int i = 0; i < count; ++i)
    {
        auto* element = new juce::DynamicObject();
        element->setProperty ("script_name", i % 2 == 0 ? "A" : "B");
        // The var takes a counted reference to the DynamicObject, so the raw new above needs no
        // delete.
        workflow.append (juce::var (element));
    }
    lane->loadWorkflow (workflow);
    ASSERT_TRUE (qltest::waitUntil ([&] { return ! lane->isLoading(); }, 300.0));

    ASSERT_EQ (lane->getNumActions(), count);
    // A sample is enough to find a drift in the layout: an action at index 1997 has to sit at 1997
    // * 65 = 129805. The step is odd, so the samples alternate between the A and B scripts.
    for (int i = 0; i < count; i += 1997)
    {
        EXPECT_EQ (lane->getAction (i)->getY(), i * (60 + AutomatorHolder::spacing)) << i;
        EXPECT_EQ (lane->getAction (i)->getWidth(), 400) << i;
    }
    EXPECT_EQ (lane->getWorkflow().size(), count);
}

TEST_F (WorkflowLane, RemovingTheOnlyActionIsImmediateAndOneOfSeveralCollapsesWhileTheRestCloseUp)
{
    lane->loadWorkflow (laneDocument (R"([{"script_name": "A"}])"));
    // A SafePointer lets the test see when the panel is really deleted; a raw pointer would dangle
    // after the removal. Here it must be null at once, with no step of the animator in between.
    juce::Component::SafePointer<ViewComponent> only (lane->getAction (0));
    lane->removeAction (only);
    EXPECT_EQ (only.getComponent(), nullptr);
    EXPECT_FALSE (lane->hasActions());

    lane->loadWorkflow (laneDocument (R"([{"script_name": "A"}, {"script_name": "B"}, {"script_name": "C"}])"));
    juce::Component::SafePointer<ViewComponent> first (lane->getAction (0));
    lane->removeAction (first);
    // The action leaves the lane's list as soon as it is removed, while its component lives on
    // until the collapse has ended. Index 0 therefore already means B, although the panel of A is
    // still there.
    EXPECT_EQ (order(), "B C");
    ASSERT_NE (first.getComponent(), nullptr);   // still collapsing
    auto animator = QLAnimatableJuggler<juce::Component>::getInstance();
    EXPECT_TRUE (animator->isRunning());

    animator->step (0.15);   // half-way: shrinking, and the others on their way up
    ASSERT_NE (first.getComponent(), nullptr);
    EXPECT_GT (first->getHeight(), 0);
    EXPECT_LT (first->getHeight(), 60);
    // B is on its way from 65 to 0, so any value strictly between the two shows that it is moving
    // and did not jump.
    EXPECT_GT (lane->getAction (0)->getY(), 0);
    EXPECT_LT (lane->getAction (0)->getY(), 65);

    finishAnimations();
    EXPECT_EQ (first.getComponent(), nullptr);
    EXPECT_EQ (lane->getAction (0)->getY(), 0);
    EXPECT_EQ (lane->getAction (1)->getY(), 65);
}

TEST_F (WorkflowLane, DuplicateInsertsDirectlyBelowWithTheSameSettingsAndBypass)
{
    lane->loadWorkflow (laneDocument (R"([{"script_name": "A"}, {"script_name": "B"}])"));
    auto* a = lane->getAction (0);
    // The text is typed into the editor and not loaded from a document, so the copy has to be made
    // from the panel's present state. The false keeps the editor from sending a change message.
    editorOf (a)->setText ("kick", false);
    a->setBypassed (true);

    lane->duplicateAction (a);
    finishAnimations();
    EXPECT_EQ (order(), "A A B");
    auto* copy = lane->getAction (1);
    EXPECT_NE (copy, a);
    EXPECT_TRUE (copy->isBypassed());
    EXPECT_EQ (editorOf (copy)->getText(), "kick");
    // B moves from index 1 to index 2 and so from 65 to 2 * 65 = 130. The position is final
    // because the animations were finished first.
    EXPECT_EQ (lane->getAction (2)->getY(), 130);

    // Solo and the panel's menu commands reach the lane through the panel's callbacks.
    lane->getAction (2)->onSolo();
    EXPECT_TRUE (lane->getAction (0)->isBypassed());
    EXPECT_FALSE (lane->getAction (2)->isBypassed());
    // Unbypassing reaches the whole lane, including the bypass set by hand on A and copied to its
    // duplicate.
    lane->getAction (2)->onUnbypassAll();
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE (lane->getAction (i)->isBypassed());
}

// An "action" drag reorders the lane during itemDragMove, before the drop. The drop ends the drag,
// after which the panels settle into their slots.
TEST_F (WorkflowLane, DraggingAnActionAcrossTheMiddleOfTheOneAboveSwapsThemButALockedOneStays)
{
    lane->loadWorkflow (laneDocument (R"([{"script_name": "A"}, {"script_name": "B"}, {"script_name": "pinned"}, {"script_name": "D"}])"));
    auto* b = lane->getAction (1);
    auto* d = lane->getAction (3);

    // B (65..125) goes up over A (0..60): nothing above A's middle yet, then across it.
    lane->itemDragEnter (laneDrag ("action", b, 200, 100));
    lane->itemDragMove (laneDrag ("action", b, 200, 100));
    // A's middle is at 30, so y 45 leaves the order alone and y 20 below changes it.
    lane->itemDragMove (laneDrag ("action", b, 200, 45));
    EXPECT_EQ (order(), "A B pinned D");
    lane->itemDragMove (laneDrag ("action", b, 200, 20));
    EXPECT_EQ (order(), "B A pinned D");
    lane->itemDropped (laneDrag ("action", b, 200, 20));
    finishAnimations();
    EXPECT_EQ (lane->getAction (0)->getY(), 0);
    EXPECT_EQ (lane->getAction (1)->getY(), 65);

    // D (195..255) goes up over the locked action (130..190): nothing moves.
    lane->itemDragEnter (laneDrag ("action", d, 200, 230));
    lane->itemDragMove (laneDrag ("action", d, 200, 230));
    // The locked action's middle is at 160 and y 140 is already past it, so an unlocked neighbour
    // would have been swapped here.
    lane->itemDragMove (laneDrag ("action", d, 200, 140));
    EXPECT_EQ (order(), "B A pinned D");
}

TEST_F (WorkflowLane, PresetMenuEnablesByNameAndActionsAndSavesDeletesExportsAndImports)
{
    std::vector<std::map<int, std::pair<juce::String, bool>>> shown;
    int answer = 0;
    // Stands in for the user at each menu: it records the items offered and returns the id to
    // choose, where 0 is a menu dismissed without a choice. Both variables are captured by
    // reference, so changing answer is enough to steer the next showPresetMenu.
    ScriptMenuRunner::ScopedChooser chooser ([&] (const juce::PopupMenu& menu)
    {
        shown.push_back (laneMenuItems (menu));
        return answer;
    });

    lane->showPresetMenu();
    ASSERT_EQ (shown.size(), 1u);
    // With an empty lane and no current preset, saving, exporting and deleting have nothing to
    // work on and are disabled. Saving under a new name (2) and importing (5) stay enabled.
    EXPECT_EQ (shown[0][1], std::make_pair (juce::String ("Save"), false));
    EXPECT_TRUE (shown[0][2].second);
    EXPECT_TRUE (shown[0][5].second);
    EXPECT_EQ (shown[0][4], std::make_pair (juce::String ("Export Current Workflow"), false));
    EXPECT_EQ (shown[0][3], std::make_pair (juce::String ("Delete Preset:"), false));

    // Save As with blanks only saves nothing.
    lane->loadWorkflow (laneDocument (R"([{"script_name": "A"}])"));
    answer = 2;
    alerts.setFieldAnswer ("presetname", "   ");
    lane->showPresetMenu();
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "Save Preset");
    // With no presets stored, getPresetNames gives a null pointer and not an empty list, so
    // callers have to test it before they read a name.
    EXPECT_EQ (QLAutomatorDB::getInstance()->getPresetNames(), nullptr);
    EXPECT_EQ (lane->getCurrentPresetName(), "");

    alerts.setFieldAnswer ("presetname", "  Kick Fix ");
    lane->showPresetMenu();
    // Blanks at both ends are trimmed before the name is used, which is also why a name of blanks
    // alone counted as empty above.
    EXPECT_EQ (lane->getCurrentPresetName(), "Kick Fix");
    ASSERT_NE (QLAutomatorDB::getInstance()->getPresetNames(), nullptr);
    EXPECT_EQ ((*QLAutomatorDB::getInstance()->getPresetNames())[0], "Kick Fix");

    // Dismissing the menu changes nothing; it is opened again just to record how its items look
    // now that a preset is current.
    answer = 0;
    lane->showPresetMenu();
    EXPECT_EQ (shown.back()[1], std::make_pair (juce::String ("Save: Kick Fix"), true));
    EXPECT_EQ (shown.back()[3], std::make_pair (juce::String ("Delete Preset:Kick Fix"), true));
    EXPECT_TRUE (shown.back()[4].second);

    // Export: another extension becomes ".wkfl"; import loads it back without a preset name.
    const auto chosen = support.get().getChildFile ("out.txt");
    choosers.setAnswer ({ chosen });
    answer = 4;
    lane->showPresetMenu();
    const auto exported = support.get().getChildFile ("out.wkfl");
    ASSERT_TRUE (exported.existsAsFile());
    EXPECT_FALSE (chosen.exists());
    EXPECT_EQ (choosers.requests().back().title, "Workflow Export");

    // Emptying the lane first makes sure that the "A" found after the import came from the file.
    lane->clearWorkflow();
    choosers.setAnswer ({ exported });
    answer = 5;
    lane->showPresetMenu();
    EXPECT_EQ (order(), "A");
    EXPECT_EQ (lane->getCurrentPresetName(), "");

    // A file that is not JSON loads nothing.
    const auto junk = support.get().getChildFile ("junk.wkfl");
    junk.replaceWithText ("not json [");
    choosers.setAnswer ({ junk });
    // The answer is still 5, so this is a second import, now of the junk file. The action imported
    // before has to survive it.
    lane->showPresetMenu();
    EXPECT_EQ (order(), "A");

    // Delete asks first; Cancel keeps the preset.
    lane->loadPreset ("Kick Fix");
    // Forgets the alerts recorded so far, so that the count and index 0 below refer to the delete
    // question alone.
    alerts.clear();
    // Button 1 is Cancel and button 0 confirms. The answer is changed to 0 further down to go
    // through the same question again.
    alerts.setAnswer (1);
    answer = 3;
    lane->showPresetMenu();
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "Delete Preset");
    EXPECT_EQ (alerts.alerts()[0].text, "Are you sure you want to delete the preset:Kick Fix?");
    EXPECT_NE (QLAutomatorDB::getInstance()->getPresetNames(), nullptr);
    alerts.setAnswer (0);
    lane->showPresetMenu();
    EXPECT_EQ (QLAutomatorDB::getInstance()->getPresetNames(), nullptr);
    EXPECT_EQ (lane->getCurrentPresetName(), "");
}

TEST_F (WorkflowLane, PresetLoadsEmitTwiceAndTheLastWorkflowComesBackAfterTheLaneIsGone)
{
    lane->loadWorkflow (laneDocument (R"([{"script_name": "A", "actions": {"text": "one"}}, {"script_name": "B"}])"));
    lane->savePreset ("P");
    lane->clearWorkflow();

    // Only what the load itself emits may be counted, so whatever saving and clearing emitted is
    // dropped first.
    emissions.clear();
    lane->loadPreset ("P");
    ASSERT_EQ (emissions.size(), 2u);
    EXPECT_EQ (emissions[0], std::make_pair (juce::String ("P"), juce::String()));
    // Listeners get two emissions for one load: the first has an empty current name, the second
    // the name of the loaded preset. Code that reacts to the signal must therefore cope with a
    // short moment without a current preset.
    EXPECT_EQ (emissions[1], std::make_pair (juce::String ("P"), juce::String ("P")));
    EXPECT_EQ (order(), "A B");

    // An unknown preset changes nothing and emits nothing.
    emissions.clear();
    lane->loadPreset ("missing");
    EXPECT_TRUE (emissions.empty());
    EXPECT_EQ (lane->getCurrentPresetName(), "P");

    makeLane();   // the old lane writes lastworkflow as it goes
    EXPECT_FALSE (lane->hasActions());
    // makeLane destroys the old lane before it creates the new one, so the file is complete by
    // now. The new lane stays empty until it is asked to restore.
    lane->restoreLastWorkflow();
    EXPECT_EQ (order(), "A B");
    EXPECT_EQ (editorOf (lane->getAction (0))->getText(), "one");
    // The workflow comes back without its link to "P", although it was loaded from that preset.
    EXPECT_EQ (lane->getCurrentPresetName(), "");
}

TEST_F (WorkflowLane, ALastWorkflowThatCannotBeReadIsKeptAsideOnceNotWrittenOver)
{
    const auto last = QLAutomatorDB::getLastWorkflowFile();
    const auto damaged = last.getSiblingFile ("lastworkflow.damaged");
    damaged.deleteFile();
    // The text breaks off inside a string, so it cannot be parsed as JSON.
    last.replaceWithText (R"([{"script_name": "A", "actions": {"text": "half a workfl)");
    // Holds the bytes for the comparisons below. Its name must not begin with "lastworkflow", or
    // the search at the end of the test would count it too.
    const auto copy = last.getSiblingFile ("copy of the damaged one");
    ASSERT_TRUE (last.copyFileTo (copy));

    qltest::LogCapture log;
    makeLane();   // the window opens on the damaged file: nothing loads
    lane->restoreLastWorkflow();
    EXPECT_FALSE (lane->hasActions());
    lane = nullptr;   // and closes (at quit)

    ASSERT_TRUE (damaged.existsAsFile());
    EXPECT_EQ (qltest::runExternalTool ({ "cmp", copy.getFullPathName(), damaged.getFullPathName() }).exitCode, 0);
    int said = 0;
    for (auto& line : log.lines())
        said += line.contains (last.getFullPathName()) && line.contains (damaged.getFullPathName()) ? 1 : 0;
    // Two lanes are destroyed while the log is captured, the fixture's first one inside makeLane
    // and then the one made there, yet exactly one line may name both files.
    EXPECT_EQ (said, 1) << log.lines().joinIntoString ("\n");

    // The next close finds a readable file and keeps nothing more aside.
    log.clear();
    makeLane();
    lane = nullptr;
    // The two files are the last workflow itself and the damaged one kept aside; a third would
    // mean that a readable file had been kept aside as well.
    EXPECT_EQ (last.getParentDirectory().findChildFiles (juce::File::findFiles, false, "lastworkflow*").size(), 2);
    EXPECT_FALSE (log.contains ("could not be read"));
    // An exit code of 0 from cmp means identical bytes, so the later close has not replaced the
    // damaged content either.
    EXPECT_EQ (qltest::runExternalTool ({ "cmp", copy.getFullPathName(), damaged.getFullPathName() }).exitCode, 0);
}

TEST_F (WorkflowLane, KeyboardFocusWrapsAroundTheActionsThatHoldEditors)
{
    lane->loadWorkflow (laneDocument (R"([{"script_name": "A"}, {"script_name": "B"}])"));
    auto* a = lane->getAction (0);
    auto* b = lane->getAction (1);
    const auto traverser = lane->createKeyboardFocusTraverser();

    EXPECT_EQ (traverser->getDefaultComponent (lane.get()), a);
    // Forward steps lead to the next action's panel, while a backward step, as checked below,
    // leads right into the editor of the action before. Both wrap at the ends of the lane.
    EXPECT_EQ (traverser->getNextComponent (editorOf (a)), b);
    EXPECT_EQ (traverser->getNextComponent (editorOf (b)), a);            // from the last to the first
    EXPECT_EQ (traverser->getPreviousComponent (editorOf (a)), editorOf (b));   // back to the last editor
    EXPECT_EQ (traverser->getAllComponents (lane.get()), (std::vector<juce::Component*> { a, b }));
}
