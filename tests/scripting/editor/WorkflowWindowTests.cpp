/*
 * Opens the workflow window through QLAutomatorWindow::open and checks its layout, toolbar, preset
 * combo, shortcut and palette, and how a long stored workflow opens in it. The lane on screen is
 * not the fixture's own: open() stores the window's lane in shownLane, and the tests act on that
 * one. Operations such as run and loadPreset are replaceable functions of the WorkflowHolder,
 * which lets a test count the calls a control makes. A stored last workflow has to be written
 * before open(), because opening the window starts loading it.
 */
#include "WorkflowTestSupport.h"

#include "scripting/editor/CustomToolbarComboBox.h"
#include "scripting/editor/QLAutomatorWindow.h"
#include "scripting/editor/WorkflowFactory.h"
#include "scripting/editor/WorkflowHolder.h"
#include "scripting/host/LuaScriptingInit.h"
#include "widgets/pluginlist/QLListComponent.h"
#include "widgets/pluginlist/QLVSTRoundedTextButton.h"

#include <tuple>

/** The workflow window opened the way the controller opens it, over a fixture lane. */
struct WorkflowWindow : public qltest::WorkflowLaneFixture
{
    std::unique_ptr<juce::DocumentWindow> window;
    // Belongs to the window and is null until open() has run, so it must not be used before that
    // or after the window is gone.
    AutomatorHolder* shownLane = nullptr;

    WorkflowWindow()  { qltest::prepareXServer(); }
    // The panels in the window were built in the fixture's Lua state, so the window is destroyed
    // here while that state still exists.
    ~WorkflowWindow() override  { window = nullptr; }

    QLAutomatorWindow& open()
    {
        shownLane = &QLAutomatorWindow::open (window, nullptr, [this] (AutomatorHolder& newLane)
        {
            // Gives the window's lane the fixture's action scripts. This has to be in place before
            // the stored workflow loads, as those panels are expected to come from buildAction
            // too.
            newLane.setActionLoader ([this] (const juce::String& name) { return buildAction (name); });
        });
        return *static_cast<QLAutomatorWindow*> (window.get());
    }

    // Dereferences the window, so open() has to come first; the same holds for presets().
    WorkflowHolder& holder()  { return *static_cast<QLAutomatorWindow*> (window.get())->getWorkflowHolder(); }
    CustomToolbarComboBox* presets()  { return holder().getFactory().getPresetsItem(); }
};

namespace
{
// Creates the parent folders first, so that a path such as "deep/er/c.lua" can be written in one
// call.
void windowWriteScript (const juce::File& folder, const char* relativePath)
{
    auto file = folder.getChildFile (relativePath);
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("return function() end\n");
}
}

TEST_F (WorkflowWindow, OpensOnceAsAResizableWorkflowWindowWhoseCloseButtonOnlyHidesIt)
{
    auto& shown = open();
    EXPECT_EQ (shown.getName(), "Workflow");
    EXPECT_EQ (shown.getBackgroundColour(), juce::Colour (0xff636363));
    EXPECT_TRUE (shown.isResizable());
    ASSERT_NE (shown.getConstrainer(), nullptr);
    EXPECT_EQ (shown.getConstrainer()->getMinimumWidth(), 600);
    EXPECT_EQ (shown.getConstrainer()->getMinimumHeight(), 500);
    EXPECT_EQ (shown.getWidth(), 920);
    EXPECT_TRUE (shown.isVisible());
    EXPECT_EQ (shownLane, shown.getLane());

    shown.closeButtonPressed();
    EXPECT_FALSE (shown.isVisible());
    ASSERT_NE (shown.getLane(), nullptr);
    // Marks the hidden lane, so that finding one action after the second open() proves that
    // closing kept the lane and its content.
    shown.getLane()->addAction ("A", -1, false);

    auto& again = open();
    EXPECT_EQ (&again, &shown);
    EXPECT_TRUE (again.isVisible());
    EXPECT_EQ (again.getLane()->getNumActions(), 1);

    // The content lays out its parts; the lane fills the viewport's width.
    auto& content = holder();
    EXPECT_EQ (content.getToolbar().getBounds(), juce::Rectangle<int> (0, 0, content.getWidth(), 50));
    // The palette takes the 300 on the left. The height loses 60: 50 for the toolbar, 5 between it
    // and the lane, and 5 at the bottom.
    EXPECT_EQ (content.getLaneViewport().getBounds(), juce::Rectangle<int> (300, 55, content.getWidth() - 300, content.getHeight() - 60));
    // buildAction makes each panel 400 wide, so this width can only come from the lane fitting the
    // panel to the viewport.
    EXPECT_EQ (again.getLane()->getAction (0)->getWidth(), content.getLaneViewport().getMaximumVisibleWidth());
}

TEST_F (WorkflowWindow, ToolbarOffersItsItemsAndTheDefaultSetAndItsButtonsCallTheLane)
{
    open();
    auto& factory = holder().getFactory();
    juce::Array<int> all, defaults;
    factory.getAllToolbarItemIds (all);
    factory.getDefaultItemSet (defaults);
    // The negative ids are JUCE's own: -2 is a fixed spacer and -3 a flexible one.
    EXPECT_EQ (all, juce::Array<int> ({ 1, 2, 6, 7, 4, 5, -2, -3 }));
    EXPECT_EQ (defaults, juce::Array<int> ({ 1, -2, 4, -3, 5, 2 }));

    auto& toolbar = holder().getToolbar();
    ASSERT_EQ (toolbar.getNumItems(), 6);
    // Positions follow the default set, spacers included: index 0 is id 1, the clear button, and
    // index 4 is id 5, the save button.
    EXPECT_EQ (toolbar.getItemComponent (0)->getName(), "clear");
    EXPECT_EQ (toolbar.getItemComponent (4)->getName(), "save");
    EXPECT_TRUE (toolbar.getItemComponent (4)->getTriggeredOnMouseDown());

    juce::StringArray called;
    holder().run = [&] { called.add ("run"); };
    holder().bypassAll = [&] { called.add ("bypassall"); };
    holder().enableAll = nullptr;   // an unset operation does nothing
    for (int id : { 2, 6, 7 })
    {
        // Items 6 and 7 are not in the default set, so there is none on the toolbar to press. The
        // factory makes one for each id and the caller owns it.
        std::unique_ptr<juce::ToolbarItemComponent> item (factory.createItem (id));
        ASSERT_NE (item, nullptr);
        factory.buttonClicked (item.get());
    }
    // Items 2 and 6 report their calls, while 7 meets the unset enableAll and must pass over it
    // without calling an empty function.
    EXPECT_EQ (called, juce::StringArray ({ "run", "bypassall" }));

    // Clear slides the actions out through the shared animator, then empties the lane.
    shownLane->addAction ("A", -1, false);
    shownLane->addAction ("B", -1, false);
    factory.buttonClicked (toolbar.getItemComponent (0));
    // The actions are still there straight after the click, because the lane is emptied when the
    // slide has ended.
    EXPECT_TRUE (shownLane->hasActions());
    finishAnimations();
    EXPECT_FALSE (shownLane->hasActions());
}

TEST_F (WorkflowWindow, PresetComboListsStoredPresetsAndLoadsAChoiceOnce)
{
    open();
    auto* item = presets();
    ASSERT_NE (item, nullptr);
    auto& combo = item->getComboBox();
    EXPECT_EQ (combo.getNumItems(), 0);
    EXPECT_EQ (combo.getTextWhenNothingSelected(), "No Preset Selected");

    int preferred = 0, minimum = 0, maximum = 0;
    EXPECT_TRUE (item->getToolbarItemSizes (50, false, preferred, minimum, maximum));
    EXPECT_EQ (std::make_tuple (preferred, minimum, maximum), std::make_tuple (250, 80, 300));
    // The second argument says whether the toolbar is vertical. Returning false tells JUCE that
    // the combo has no size for that layout and is to be left out.
    EXPECT_FALSE (item->getToolbarItemSizes (50, true, preferred, minimum, maximum));

    shownLane->addAction ("A", -1, false);
    // "One" is stored with A alone and "Two" with A and B, so the order after the choice tells
    // which preset was loaded.
    shownLane->savePreset ("One");
    shownLane->addAction ("B", -1, false);
    shownLane->savePreset ("Two");
    shownLane->clearWorkflow();
    ASSERT_EQ (combo.getNumItems(), 2);
    EXPECT_EQ (combo.getSelectedId(), 0);

    int loads = 0;
    // Counts the calls and still passes them on, as the lane's emission after a real load is what
    // could set off a second one.
    holder().loadPreset = [&] (const juce::String& name) { ++loads; shownLane->loadPreset (name); };
    // The index is looked up by text, so the test does not depend on the order of the list. The
    // synchronous notification makes the load happen before the next line.
    combo.setSelectedItemIndex (combo.getItemText (0) == "One" ? 0 : 1, juce::sendNotificationSync);
    const juce::String chosen ("One");
    EXPECT_EQ (loads, 1);
    EXPECT_EQ (shownLane->getCurrentPresetName(), chosen);
    EXPECT_EQ (order (*shownLane), "A");
    EXPECT_EQ (combo.getText(), chosen);   // re-selected by the lane's emission, without a second load
    EXPECT_EQ (loads, 1);

    item->setItems (boost::make_shared<juce::StringArray> (juce::StringArray { "x", "y" }), "absent");
    EXPECT_EQ (combo.getNumItems(), 2);
    // An id of 0 is no selection in a ComboBox. A current name that is not in the list leaves the
    // combo unselected and must not load anything.
    EXPECT_EQ (combo.getSelectedId(), 0);
    EXPECT_EQ (loads, 1);
}

TEST_F (WorkflowWindow, CtrlShiftRRunsTheWorkflowAndSaysSo)
{
    open();
    int runs = 0;
    holder().run = [&] { ++runs; };

    // Ctrl alone is not the shortcut, so the key is reported as unused and run is not called; the
    // count of 1 below covers both presses.
    EXPECT_FALSE (holder().keyPressed (juce::KeyPress ('r', juce::ModifierKeys::ctrlModifier, 0), &holder()));
    EXPECT_TRUE (holder().keyPressed (juce::KeyPress ('R', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0), &holder()));
    EXPECT_EQ (runs, 1);
    ASSERT_NE (holder().getBubble(), nullptr);
    EXPECT_TRUE (holder().getBubble()->isVisible());
}

TEST_F (WorkflowWindow, PaletteMergesBothWorkflowsFoldersOnceEachSortedByCodePoint)
{
    const auto user = support.get().getChildFile ("Workflows");
    const auto program = getLuaResourcesFolder().getChildFile ("Workflows");
    // This folder lies with the program's Lua resources, so it is emptied before the test and
    // removed again at the end to keep its scripts out of other tests.
    program.deleteRecursively();
    for (auto* path : { "b.lua", "Sub/Zed.lua", "_helper.lua", ".hidden.lua", "notes.txt" })
        windowWriteScript (user, path);
    for (auto* path : { "b.lua", "Apple.lua", "deep/er/c.lua" })
        windowWriteScript (program, path);

    // "b" is in both folders and is listed once. Files starting with "_" or "." and those that are
    // not .lua are left out, and scripts in subfolders appear by file name alone. By code point
    // capitals come first, so "Zed" stands before "b", where a sort that ignores case would put it
    // last.
    EXPECT_EQ (WorkflowHolder::findActionScripts(), juce::StringArray ({ "Apple", "Zed", "b", "c" }));

    open();
    juce::StringArray listed;
    for (auto* button : holder().getPalette().getItemButtons())
        listed.add (button->getName());
    EXPECT_EQ (listed, juce::StringArray ({ "Apple", "Zed", "b", "c" }));

    // A double-click on an item adds its action to the lane.
    holder().getPalette().itemDoubleClicked ("Zed");
    EXPECT_EQ (order (*shownLane), "Zed");
    program.deleteRecursively();
}

// A workflow of 20,000 actions opened with the window held it up for 16 seconds (clicks meanwhile
// were lost): the lane now builds the actions in slices of a bounded count from the message loop,
// so what the user does meanwhile is handled while it still opens. (How long the loop waits at
// most is a figure of bench_workflowwindow.)
TEST_F (WorkflowWindow, ALongLastWorkflowOpensWithoutHoldingUpTheMessageLoop)
{
    constexpr int count = 20000;
    juce::var workflow;
    for (int i = 0; i < count; ++i)
    {
        auto* settings = new juce::DynamicObject();
        settings->setProperty ("text", "t" + juce::String (i));
        auto* element = new juce::DynamicObject();
        element->setProperty ("script_name", i % 2 == 0 ? "A" : "B");
        element->setProperty ("actions", juce::var (settings));
        workflow.append (juce::var (element));
    }
    ASSERT_TRUE (QLAutomatorDB::writeWorkflowFile (QLAutomatorDB::getLastWorkflowFile(), workflow));

    bool opened = false, clickHandled = false, handledWhileOpening = false;
    // The window is opened from within the message loop, so the inner call queues up behind
    // whatever loading has posted by then. It notes whether the lane was still loading when its
    // turn came.
    juce::MessageManager::callAsync ([&]
    {
        open();
        opened = true;
        // A click made just after the window showed, as the user's would be.
        juce::MessageManager::callAsync ([&] { handledWhileOpening = shownLane->isLoading(); clickHandled = true; });
    });
    // opened is tested first because shownLane is null until the window exists.
    ASSERT_TRUE (qltest::waitUntil ([&] { return opened && ! shownLane->isLoading(); }, 300.0));
    EXPECT_TRUE (clickHandled);
    EXPECT_TRUE (handledWhileOpening) << "the click waited for the whole workflow";
    ASSERT_EQ (shownLane->getNumActions(), count);
    const int width = holder().getLaneViewport().getMaximumVisibleWidth();
    for (int i = 0; i < count; i += 3331)
    {
        EXPECT_EQ (shownLane->getAction (i)->getY(), i * (60 + AutomatorHolder::spacing)) << i;
        EXPECT_EQ (shownLane->getAction (i)->getWidth(), width) << i;
        // Every action was stored with a text of its own, so a panel that got its neighbour's
        // settings where two slices meet would show here.
        EXPECT_EQ (editorOf (shownLane->getAction (i))->getText(), "t" + juce::String (i)) << i;
    }
    // The spacing counts below the last action too: 20000 * 65 = 1300000.
    EXPECT_EQ (shownLane->getHeight(), count * (60 + AutomatorHolder::spacing));
}

// What is not built yet is still the lane's: saved with it, and built first by an edit that needs
// the whole workflow.
TEST_F (WorkflowWindow, AWorkflowStillOpeningIsSavedWholeAndAppendsAfterItsLastAction)
{
    juce::var workflow;
    for (int i = 0; i < 200; ++i)
    {
        auto* element = new juce::DynamicObject();
        element->setProperty ("script_name", "A");
        workflow.append (juce::var (element));
    }
    ASSERT_TRUE (QLAutomatorDB::writeWorkflowFile (QLAutomatorDB::getLastWorkflowFile(), workflow));
    open();
    // 200 actions are more than one slice, so part of them is still waiting when open() returns.
    ASSERT_TRUE (shownLane->isLoading());
    EXPECT_LT (shownLane->getNumActions(), 200);
    EXPECT_EQ (shownLane->getWorkflow().size(), 200);

    // An index of -1 appends. The end is known only once all 200 are built, so the call finishes
    // the load first and B lands at index 200.
    shownLane->addAction ("B", -1, false);
    EXPECT_FALSE (shownLane->isLoading());
    ASSERT_EQ (shownLane->getNumActions(), 201);
    EXPECT_EQ (shownLane->getAction (200)->getProperties()["script_name"].toString(), "B");

    shownLane->loadWorkflow (workflow);
    shownLane->clearWorkflow();
    EXPECT_FALSE (shownLane->hasActions());
    // Gives the message loop time for any slice left over from the load. Clearing has to drop the
    // waiting actions as well, or they would appear in the emptied lane now.
    qltest::runMessageLoopFor (50);
    EXPECT_FALSE (shownLane->hasActions());
}
