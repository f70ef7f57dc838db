/*
 * Runs the processing rack's window content with a real rack, answered menus and answered alerts
 * supplied by the fixture. Commands, toolbar buttons and menu items end in signals or preferences,
 * which the tests record through connected lambdas. Rows share their state trees with the tests,
 * so bypass changes can be read from the tree as well as from the buttons. Clicks, list filtering
 * and changes from other threads arrive as messages, so those cases deliver messages or wait
 * before they look.
 */
#include "RackWindowTestSupport.h"

#include "app/preferences/QLApplication.h"
#include "rack/window/DSPToolbarButton.h"
#include "rack/window/QLRackModulatorAssign.h"
#include "rack/window/QLVSTRackWindow.h"
#include "sampler/engine/midi/QLMidiLearn.h"
#include "widgets/pluginlist/QLListComponent.h"

#include <cstdlib>

using rackwindowtest::RackWindowFixture;

namespace
{
// Adds nothing to the shared fixture, but gives these cases a suite name of their own.
struct RackContent : public RackWindowFixture
{
};

// Turns a list of ids into one text such as "8354 8356", so that a single comparison covers both
// content and order.
juce::String ids (const juce::Array<int>& values)
{
    juce::StringArray text;
    for (auto v : values)
        text.add (juce::String (v));
    return text.joinIntoString (" ");
}

//==============================================================================
TEST_F (RackContent, TheSevenCommandsAreListedInOrderWithTheirNamesAndActivity)
{
    juce::Array<juce::CommandID> listed;
    content().getAllCommands (listed);
    // The order is the listed one and not the numeric one: 8355 comes fourth.
    EXPECT_EQ (ids (listed), "8354 8356 8357 8355 8359 8366 8391");

    struct Row { int id; const char* name; const char* description; };
    for (const auto& row : { Row { 8354, "Clear Rack", "Clears the rack of any plugins." },
                             Row { 8355, "Load Preset", "Loads preset into the rack." },
                             Row { 8356, "Save Rack", "Re-saves a previously saved rack." },
                             Row { 8357, "Save As Rack", "Saves a new preset." },
                             Row { 8359, "Toggle minimize mode", "Toggle minimize mode" },
                             Row { 8366, "Toggle master bypass", "Toggle bypass mode" },
                             Row { 8391, "Recall last rack state", "Recall last rack state." } })
    {
        const auto i = info (row.id);
        EXPECT_EQ (i.shortName, row.name);
        EXPECT_EQ (i.description, row.description);
        EXPECT_EQ (i.categoryName, "Plugins");
    }

    EXPECT_TRUE (active (8354));
    EXPECT_TRUE (active (8366));
    EXPECT_FALSE (active (8356));   // no current preset
    EXPECT_FALSE (active (8357));   // the can-save-as member is not set
    EXPECT_FALSE (active (8355));   // nothing selected
    // A command id that the content does not know is refused instead of being taken as handled.
    EXPECT_FALSE (perform (4242));

    // Recall: the preference (missing here) and the last-state file both.
    auto& prefs = support.app->v5Prefs;
    // With the preference absent the command stays off, even though the state file exists. Below,
    // each condition is then taken away in turn.
    prefs.removeProperty ("recallRackState", nullptr);
    const auto last = support.file ("lastdspstate.plist");
    last.replaceWithText ("<plist/>");
    EXPECT_FALSE (active (8391));
    prefs.setProperty ("recallRackState", true, nullptr);
    EXPECT_TRUE (active (8391));
    last.deleteFile();
    EXPECT_FALSE (active (8391));
    prefs.removeProperty ("recallRackState", nullptr);

    // The content asks this function each time, and without one the answer counts as no.
    content().canSaveAs = [] { return true; };
    EXPECT_TRUE (active (8357));
}

TEST_F (RackContent, MinimizeShrinksTo70AndRestoresTheStoredSize)
{
    // Minimizing keeps the width of 900 and sets the height to 70. The height of 480 has to be
    // remembered for the second toggle to bring it back.
    content().setSize (900, 480);
    EXPECT_FALSE (ticked (8359));
    perform (8359);
    EXPECT_EQ (content().getBounds(), juce::Rectangle<int> (0, 0, 900, 70));
    EXPECT_TRUE (ticked (8359));
    perform (8359);
    EXPECT_EQ (content().getBounds(), juce::Rectangle<int> (0, 0, 900, 480));

    // Drops the remembered size. A height of 60 still counts as minimized, so the toggle enlarges
    // the content, but to the fall-back size and not to the 480 used before.
    support.app->temp.removeChild (support.app->temp.getChildWithName ("dspWindow"), nullptr);
    content().setSize (900, 60);
    perform (8359);
    EXPECT_EQ (content().getBounds(), juce::Rectangle<int> (0, 0, 970, 660));
}

//==============================================================================
TEST_F (RackContent, TheToolbarFactoryMakesItsTwelveItemsAndTheDefaultSet)
{
    QLVSTRackContentComponent::PluginFactory factory;
    juce::Array<int> all, defaults;
    factory.getAllToolbarItemIds (all);
    factory.getDefaultItemSet (defaults);
    // The negative ids are JUCE's own: -2 is a fixed spacer and -3 a flexible one.
    EXPECT_EQ (ids (all), "1 2 3 4 5 6 7 8 9 10 11 12 -2 -3");
    EXPECT_EQ (ids (defaults), "1 5 6 7 8 9 10 11 -3 12 3 4 -2 2");
    // 0 and 13 lie just outside the factory's ids on either side and give null.
    EXPECT_EQ (factory.createItem (0), nullptr);
    EXPECT_EQ (factory.createItem (13), nullptr);

    struct Row { int id; const char* text; const char* componentId; bool wide; };
    for (const auto& row : { Row { 1, "Clear", "clear", false }, Row { 5, "Minimize", "minimize", false },
                             Row { 9, "To Front", "windowstofront", false }, Row { 10, "Re-Arrange", "rearrange", true },
                             Row { 11, "Tag Plugins", "tagplugins", true }, Row { 12, "Recall Last", "recallstate", false } })
    {
        // The factory hands over ownership of what it creates, so the test has to delete the item.
        std::unique_ptr<juce::ToolbarItemComponent> item (factory.createItem (row.id));
        ASSERT_NE (item, nullptr) << row.id;
        EXPECT_EQ (item->getButtonText(), row.text);
        EXPECT_EQ (item->getComponentID(), row.componentId);
        // The two wide items are made as another button class, which is what the flag in the table
        // stands for.
        EXPECT_EQ (dynamic_cast<DSPToolbarButton*> (item.get()) != nullptr, row.wide);
    }

    DSPToolbarButton wide (10, "Re-Arrange", std::make_unique<juce::DrawableImage>());
    int preferred = 0, minimum = 0, maximum = 0;
    // The second argument says that the toolbar is vertical. The button offers no size for that,
    // so it can be used in a horizontal one alone.
    EXPECT_FALSE (wide.getToolbarItemSizes (50, true, preferred, minimum, maximum));
    ASSERT_TRUE (wide.getToolbarItemSizes (50, false, preferred, minimum, maximum));
    EXPECT_EQ (juce::String (preferred) + "/" + juce::String (minimum) + "/" + juce::String (maximum), "60/30/300");

    // "Unify" flips the preference and its button; twice restores both.
    support.app->v5Prefs.setProperty ("unifyDSPWindows", false, nullptr);
    std::unique_ptr<juce::ToolbarItemComponent> unify (factory.createItem (6));
    // Calls the factory's handler directly, so its effect is there at once and no message has to
    // be delivered.
    factory.buttonClicked (unify.get());
    EXPECT_TRUE ((bool) support.app->v5Prefs["unifyDSPWindows"]);
    EXPECT_TRUE (unify->getToggleState());
    factory.buttonClicked (unify.get());
    EXPECT_FALSE ((bool) support.app->v5Prefs["unifyDSPWindows"]);
    EXPECT_FALSE (unify->getToggleState());
}

TEST_F (RackContent, ToolbarButtonsInsideTheContentReachItsSignals)
{
    int windows = 0, arranges = 0, fronts = 0;
    content().toggleEditorWindows.connect ([&] { ++windows; });
    content().rearrangeWindows.connect ([&] { ++arranges; });
    content().windowsToFront.connect ([&] { ++fronts; });

    auto& toolbar = content().getToolbar();
    // Finds the button by its component ID, since positions depend on the default set. A triggered
    // click is posted and not run at once, hence the delivery at the end.
    auto click = [&] (const juce::String& id)
    {
        for (int i = 0; i < toolbar.getNumItems(); ++i)
            if (auto* item = toolbar.getItemComponent (i); item->getComponentID() == id)
                item->triggerClick();
        qltest::deliverPostedMessages();
    };
    click ("togglewindows");
    click ("rearrange");
    click ("windowstofront");
    click ("masterbp");
    EXPECT_EQ (windows, 1);
    EXPECT_EQ (arranges, 1);
    EXPECT_EQ (fronts, 1);
    EXPECT_TRUE (content().isMasterBypassed());

    // Outside a content nothing happens.
    QLVSTRackContentComponent::PluginFactory factory;
    // This button has no parent, so there is no content above it to receive the click, and the
    // count stays at 1.
    std::unique_ptr<juce::ToolbarItemComponent> loose (factory.createItem (8));
    factory.buttonClicked (loose.get());
    EXPECT_EQ (windows, 1);
}

TEST_F (RackContent, ClosingTheWindowStoresItsBoundsAndOnlyHidesIt)
{
    auto* window = host->createWindow (rack.get());
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Processing Rack");
    EXPECT_GE (window->getScreenY(), 30);
    // The stored size is compared with the window's own size afterwards and not with these
    // numbers, so the check holds even if the window adjusts them.
    window->setBounds (40, 60, 1000, 560);
    window->closeButtonPressed();
    EXPECT_FALSE (window->isVisible());
    // The host still holds the same window after closing, so it can be shown again without being
    // rebuilt.
    EXPECT_EQ (host->getWindow(), window);
    const auto stored = support.app->getBoundsPreference ("vstWindow", {});
    EXPECT_EQ (stored.getWidth(), window->getWidth());
    EXPECT_EQ (stored.getHeight(), window->getHeight());

    // Row updates outside the rows are ignored.
    const auto state = slotState ("Reverb");
    // Rows run from 0 to 23. The values are the ones just outside on either side and one far off;
    // an index used unchecked would reach past the rows.
    for (int slot : { -1, 24, 99 })
        content().updateRow ("Reverb", false, slot, state);
    content().updateRow ("Reverb", false, 23, state);
    EXPECT_EQ (content().getRow (23).getNameButton().getButtonText(), "Reverb");
    // The other rows must still be empty, which shows that no refused update ended up in a
    // different row.
    for (int slot = 0; slot < 23; ++slot)
        EXPECT_EQ (content().getRow (slot).getNameButton().getButtonText(), "NO PLUGIN");
}

//==============================================================================
TEST_F (RackContent, MasterBypassBypassesEveryRowAndRestoresOnlyTheOnesBypassedBefore)
{
    // These trees are handles on the same data the rows hold, so a change made by a row can be
    // read here.
    std::vector<juce::ValueTree> states;
    for (int slot = 0; slot < 8; ++slot)
    {
        // Slots 2 and 5 are bypassed from the start and have to be bypassed again after the master
        // switch goes off.
        states.push_back (slotState ("fx" + juce::String (slot), slot == 2 || slot == 5));
        content().getRow (slot).setState (states.back());
    }
    juce::Array<std::pair<int, bool>> reported;
    juce::Array<bool> master;
    content().bypassChanged.connect ([&] (int slot, bool on) { reported.add ({ slot, on }); });
    content().masterBypassChanged.connect ([&] (bool on) { master.add (on); });

    perform (8366);
    EXPECT_TRUE (content().isMasterBypassed());
    for (int slot = 0; slot < 8; ++slot)
    {
        EXPECT_TRUE ((bool) states[(size_t) slot]["bypassed"]) << slot;
        EXPECT_TRUE (content().getRow (slot).getBypassButton().getToggleState());
        // While the master bypass is on, a row's own button is locked, so the remembered states
        // cannot be altered in between.
        EXPECT_FALSE (content().getRow (slot).getBypassButton().isEnabled());
    }
    // Eight rows are filled and two were bypassed already, so 8 - 2 = 6 are reported. The empty
    // rows add nothing.
    EXPECT_EQ (reported.size(), 6);   // the rows that changed, once each

    perform (8366);
    for (int slot = 0; slot < 8; ++slot)
    {
        EXPECT_EQ ((bool) states[(size_t) slot]["bypassed"], slot == 2 || slot == 5) << slot;
        EXPECT_TRUE (content().getRow (slot).getBypassButton().isEnabled());
    }
    // The master signal fires once per switch, with the new state.
    EXPECT_EQ (master, juce::Array<bool> ({ true, false }));

    // Clearing while on: off, every row empty, nothing restored.
    int clears = 0;
    content().clearRackSignal.connect ([&] { ++clears; });
    content().setMasterBypass (true);
    content().clearRack();
    EXPECT_FALSE (content().isMasterBypassed());
    EXPECT_EQ (clears, 1);
    // The master bypass is off already. This call must not bring back bypass states remembered
    // from the cleared rack.
    content().setMasterBypass (false);
    for (int slot = 0; slot < 8; ++slot)
    {
        EXPECT_FALSE (content().getRow (slot).getState().isValid());
        EXPECT_FALSE (content().getRow (slot).getBypassButton().getToggleState());
    }
}

TEST_F (RackContent, TheFoundLabelCountsTheListedPlugInsAndFollowsTheFilter)
{
    // The fixture's catalogue holds the two test plug-ins: the list was read at construction.
    const int listed = content().getPlugInList().getNumVisibleItems();
    ASSERT_GT (listed, 0);
    EXPECT_EQ (content().getFoundLabel().getText(), "Found:" + juce::String (listed));

    content().getSearchBox().setText ("zzzz-nothing", true);
    qltest::deliverPostedMessages();   // the editor posts its change
    EXPECT_EQ (content().getFoundLabel().getText(), "Found:0");
    content().getSearchBox().setText ({}, true);
    qltest::deliverPostedMessages();
    // Clearing the search text must bring the full count back: the filter hides entries and does
    // not remove them.
    EXPECT_EQ (content().getFoundLabel().getText(), "Found:" + juce::String (listed));
}

TEST_F (RackContent, TheLearnButtonShowsTheLearningState)
{
    auto learn = QLMidiLearn::getInstance();
    auto& button = content().getLearnButton();
    button.triggerClick();
    // The click is posted, so the learning state changes when the message is delivered.
    qltest::deliverPostedMessages();
    EXPECT_TRUE (learn->isLearning());
    EXPECT_EQ (button.getButtonText(), "MIDI LEARNING ON");
    EXPECT_EQ (button.findColour (juce::TextButton::buttonColourId), juce::Colour (0xffff0000));

    learn->setLearning (false);
    // Switched on the message thread, the button follows at once; no message is delivered between
    // this line and the one before.
    EXPECT_EQ (button.getButtonText(), "MIDI LEARNING OFF");
    EXPECT_EQ (button.findColour (juce::TextButton::buttonColourId), juce::Colour (0xff5f686d));

    // Switched from another thread (controller 100 on the audio thread): shown on this one.
    std::thread ([learn] { learn->setLearning (true); }).join();
    ASSERT_TRUE (qltest::waitUntil ([&] { return button.getButtonText() == "MIDI LEARNING ON"; }));
    // The learning state belongs to a shared instance, so it is switched off again for the cases
    // that follow.
    learn->setLearning (false);
}

TEST_F (RackContent, ThePlugInMenuScansRefreshesAndStoresItsTwoPreferences)
{
    // The menu button exists when the customisation has a "menu" path; its ID is what counts.
    juce::TextButton standIn ("menu");
    standIn.setComponentID ("vstMenu");
    auto* menuButton = &standIn;

    auto& prefs = support.app->v5Prefs;
    // Both preferences are removed, so the ticks checked below show what the menu assumes when
    // nothing is stored.
    prefs.removeProperty ("scanForNewPlugins", nullptr);
    prefs.removeProperty ("recallRackState", nullptr);

    // The answer is the id of the item that the fixture picks. Ids start at 1 and the lines at 0,
    // so item 5 is lines[4].
    menuAnswer = 5;
    content().handleMenu (menuButton);
    auto lines = lastMenu();
    ASSERT_EQ (lines.size(), 6u);
    EXPECT_EQ (lines[4].text, "Scan for new plugins on launch");
    // The ticks were taken when the menu was shown, before the choice was carried out. That is why
    // the item is ticked here while the preference is already off.
    EXPECT_TRUE (lines[4].ticked);
    EXPECT_TRUE (lines[5].ticked);
    // The default passed is true, so a result of false proves that the value was really written.
    EXPECT_FALSE ((bool) prefs.getProperty ("scanForNewPlugins", true));

    menuAnswer = 6;
    content().handleMenu (menuButton);
    EXPECT_FALSE ((bool) prefs.getProperty ("recallRackState", true));

    // Rescan all: the rack is cleared first, then the list comes again from the catalogue.
    juce::StringArray order;
    content().clearRackSignal.connect ([&] { order.add ("clear"); });
    content().rescanAll.connect ([&] { order.add ("rescan"); });
    auto refreshed = content().getPlugInListHolder().changed.connect ([&] (juce::ValueTree) { order.add ("list"); });
    content().scanNew.connect ([&] { order.add ("new"); });
    content().rescanWaves.connect ([&] { order.add ("waves"); });
    for (int answer : { 1, 2, 3 })
    {
        menuAnswer = answer;
        content().handleMenu (menuButton);
    }
    // The text splits by answer: "clear rescan list" for 1, "new list" for 2 and "waves list" for
    // 3. The list comes last each time, because it has to show the result of the scan.
    EXPECT_EQ (order.joinIntoString (" "), "clear rescan list new list waves list");
}

TEST_F (RackContent, TagPluginsSlidesTheTaggingWindowUpAndClosingSlidesItBackAndDeletesIt)
{
    content().setSize (960, 500);
    content().openTagWindow();
    auto* window = content().getTagWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Right Click to Tag Plugins");
    EXPECT_EQ (window->getParentComponent(), &content());
    // The window starts at the content's full height of 500, just below the visible part, and
    // slides up to 0.
    EXPECT_EQ (window->getY(), 500);
    ASSERT_TRUE (qltest::waitUntil ([&] { return window->getY() == 0; }));

    window->closeButtonPressed();
    // The closed window is deleted once it has slid back, so the test asks the content for it and
    // no longer touches its own pointer.
    ASSERT_TRUE (qltest::waitUntil ([&] { return content().getTagWindow() == nullptr; }));
}

//==============================================================================
TEST_F (RackContent, TheModulatorPanelBuildsItsControlsAndShowsAssignmentsOnlyAfterAChange)
{
    auto& panel = content().getModulatorPanel();
    const auto& controls = panel.getControlTree();
    ASSERT_EQ (controls.getType().toString(), "choices");
    ASSERT_EQ (controls.getNumChildren(), 5);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (controls.getChild (i).getType().toString(), "femapping");
        EXPECT_EQ (controls.getChild (i)["name"].toString(), "Ferrite Control " + juce::String (i + 1));
        // Control numbers start at 0 while the names start at 1: "Ferrite Control 2" has ctl 1.
        EXPECT_EQ ((int) controls.getChild (i)["ctl"], i);
    }

    ASSERT_TRUE (rack->openPlugInInSlot (testPlugIn(), rack->getFormat ("VST3"), 2, false, false).wasOk());
    auto* instance = rack->getSlotEffect (2)->getInstance();
    auto learn = QLMidiLearn::getInstance();

    // The table changes on another thread (a learn on the audio thread): the rows follow on the
    // message thread, never on the changing thread.
    std::thread ([&] { learn->assignControl (instance, 1, 0); }).join();
    // The thread has ended and the assignment is made, but no message has run yet, so the tree
    // must still be unchanged.
    EXPECT_EQ (controls.getChild (1).getNumChildren(), 0);
    ASSERT_TRUE (qltest::waitUntil ([&] { return controls.getChild (1).getNumChildren() == 1; }));
    const auto row = controls.getChild (1).getChild (0);
    // Controls are numbered after the 128 ordinary MIDI controllers: control index 1 gives 128 + 1
    // = 129, and index 5 gives 133.
    EXPECT_EQ ((int) row["cc"], 129);
    EXPECT_EQ ((int) row["param"], 0);

    // Assigned twice: one entry. Control 6 (cc 133) has no node and is not shown.
    learn->assignControl (instance, 1, 0);
    learn->assignControl (instance, 5, 1);
    qltest::deliverPostedMessages();
    EXPECT_EQ (controls.getChild (1).getNumChildren(), 1);
    int shown = 0;
    // Counts the rows under all five nodes, so an assignment of the sixth control would be noticed
    // even if it appeared under the wrong one.
    for (const auto& control : controls)
        shown += control.getNumChildren();
    EXPECT_EQ (shown, 1);

    // The remove-all box, cancelled then accepted.
    auto* header = dynamic_cast<QLRackModulatorHeaderComponent*> (
        panel.getTreeView().getRootItem()->getSubItem (1)->getOwnerView()->getItemComponent (panel.getTreeView().getRootItem()->getSubItem (1)));
    QLRackModulatorHeaderComponent direct (controls.getChild (1), nullptr);
    // The tree view may not have made a component for this item. The directly built header works
    // on the same control node and takes its place.
    auto* target = header != nullptr ? header : &direct;
    // Answer 1 leaves the assignment in place, and answer 0 further down removes it.
    alerts.setAnswer (1);
    target->confirmRemoveAll();
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "Remove All Assignments");
    EXPECT_EQ (alerts.alerts()[0].text, "This will remove all assignments to this controller.  Are you sure you want to continue?");
    qltest::deliverPostedMessages();
    EXPECT_EQ (controls.getChild (1).getNumChildren(), 1);
    alerts.setAnswer (0);
    target->confirmRemoveAll();
    qltest::deliverPostedMessages();
    EXPECT_EQ (controls.getChild (1).getNumChildren(), 0);
    // The box removed the assignments of control index 1 alone. The one made for index 5 is still
    // in the shared table and is cleared here.
    learn->unassignAllOfControl (5);
}

TEST_F (RackContent, TheAssignMenuListsEachSlotAndTheLastTouchedParameterTwice)
{
    QLRackModulatorHeaderComponent header (content().getModulatorPanel().getControlTree().getChild (1), nullptr);

    // No plug-in: only the header.
    content().touchedParameters = [] { return juce::ValueTree(); };
    // The header is placed inside the content whose function supplies the parameters. It stays a
    // local object, so it is taken out again at the end.
    content().addAndMakeVisible (header);
    header.showAssignMenu();
    auto lines = lastMenu();
    ASSERT_EQ (lines.size(), 1u);
    EXPECT_EQ (lines[0].text, "NO PLUGINS");
    EXPECT_TRUE (lines[0].header);

    juce::ValueTree touched ("touched");
    juce::ValueTree fx ("fx");
    fx.setProperty ("name", "Reverb One", nullptr);
    // Slots are counted from 0 in the tree and from 1 in the menu: slot 2 is shown as "Slot:3".
    fx.setProperty ("slot", 2, nullptr);
    // An index into the parameters added below: 1 is the second one, "Decay".
    fx.setProperty ("touched_index", 1, nullptr);
    for (auto* name : { "Size", "Decay", "Mix" })
    {
        juce::ValueTree p ("p");
        p.setProperty ("name", name, nullptr);
        fx.appendChild (p, nullptr);
    }
    touched.appendChild (fx, nullptr);
    // A deep copy, so the new slot number and the missing touched index do not affect the first
    // plug-in.
    auto second = fx.createCopy();
    second.setProperty ("slot", 5, nullptr);
    second.removeProperty ("touched_index", nullptr);
    touched.appendChild (second, nullptr);

    std::map<int, juce::ValueTree> parameters;
    const auto menu = header.buildAssignMenu (touched, parameters);
    lines.clear();
    rackwindowtest::flatten (menu, lines);
    ASSERT_GE (lines.size(), 3u);
    EXPECT_EQ (lines[0].text, "Assign to Ferrite Control 2");
    EXPECT_EQ (lines[1].text, "Slot:3 Reverb One");
    EXPECT_EQ (lines[2].text, "Last Touched");
    EXPECT_EQ (lines[3].text, "Decay");
    EXPECT_EQ (lines[5].text, "Decay");
    // "Decay" is listed once as last touched and once in its normal place. The entries need ids of
    // their own, yet both lead to the same parameter node.
    EXPECT_NE (lines[3].id, lines[5].id);
    EXPECT_EQ (parameters[lines[3].id], parameters[lines[5].id]);
    // The first plug-in gives 1 + 3 = 4 entries and the second, with no last touched parameter,
    // gives 3, which makes 7.
    EXPECT_EQ (parameters.size(), 7u);   // ids run on across the submenus
    EXPECT_EQ (parameters.rbegin()->first, 7);

    // Choosing a parameter of an empty slot assigns nothing.
    const int before = QLMidiLearn::getInstance()->getNumMappings();
    // Id 7 is the last entry and belongs to the second plug-in. Its slot 5 exists in the hand-made
    // tree, but no plug-in was opened there in the rack.
    header.assignFromMenu (7, parameters);
    EXPECT_EQ (QLMidiLearn::getInstance()->getNumMappings(), before);
    content().removeChildComponent (&header);
}

TEST_F (RackContent, RemovingTheAssignmentOfAClosedPlugInRemovesNothing)
{
    juce::ValueTree control ("femapping");
    control.setProperty ("ctl", 0, nullptr);
    juce::ValueTree stale ("item");
    // This number belongs to no open plug-in. It has to be looked up among the open ones, since
    // following it as an address would crash.
    stale.setProperty ("ptr", (juce::int64) 12345, nullptr);
    stale.setProperty ("param", 0, nullptr);
    control.appendChild (stale, nullptr);

    ASSERT_TRUE (rack->openPlugInInSlot (testPlugIn(), rack->getFormat ("VST3"), 0, false, false).wasOk());
    auto learn = QLMidiLearn::getInstance();
    // The live assignment has the same control 0 and parameter 0 as the stale row. A removal that
    // went by those two alone would delete it.
    learn->assignControl (rack->getSlotEffect (0)->getInstance(), 0, 0);
    const int before = learn->getNumMappings();
    QLRackModulatorComponent row (stale, nullptr);
    row.removeAssignment();
    EXPECT_EQ (learn->getNumMappings(), before);
    // The assignment table is shared, so the test takes its own entry out again.
    learn->unassignAllOfControl (0);
}

//==============================================================================
TEST_F (RackContent, TheWindowShowsItsToolbarBrowserRowsPanelAndPresetTree)
{
    host->connect (*rack);
    auto* window = host->createWindow (rack.get());
    ASSERT_TRUE (rack->openPlugInInSlot (testPlugIn(), rack->getFormat ("VST3"), 1, false, false).wasOk());
    auto tree = installPresets();
    auto folder = addNode (tree, QLVSTTreeItem::folderType, "Drums");
    addNode (folder, QLVSTTreeItem::presetType, "Kit A");
    addNode (tree, QLVSTTreeItem::presetType, "Ambience").setProperty ("fave", 1, nullptr);
    // The presets and the plug-in were added after the window was made, so the rows are brought up
    // to date before anything is shown.
    content().refreshRows();
    window->setVisible (true);
    qltest::deliverPostedMessages();

    EXPECT_EQ (content().getRow (1).getNameButton().getButtonText(), rack->getSlotEffect (1)->getInstance()->getName());
    // The default set has 14 entries, with the two spacers counted as items.
    EXPECT_EQ (content().getToolbar().getNumItems(), 14);
    EXPECT_GT (content().getBackDrop().getWidth(), 100);
    EXPECT_EQ (content().getModulatorPanel().getHeight(), 25);

    // Set RACK_WINDOW_PICTURE to a file name to look at the window.
    if (const auto picture = juce::SystemStats::getEnvironmentVariable ("RACK_WINDOW_PICTURE", {}); picture.isNotEmpty())
    {
        const auto image = content().createComponentSnapshot (content().getLocalBounds());
        juce::File file (picture);
        // A JUCE file stream writes on at the end of an existing file, so an old picture is
        // deleted first.
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
    // With QL_SCREENSHOT_DIR set, the whole display as the window shows on it.
    if (const auto folder = juce::SystemStats::getEnvironmentVariable ("QL_SCREENSHOT_DIR", {}); folder.isNotEmpty())
    {
        // Brings the window to the front without taking the keyboard focus, so that it is not
        // covered in the picture.
        window->toFront (false);
        qltest::waitUntil ([] { return false; }, 0.5);   // the server maps and exposes the window
        // The shell reads this command, so the path is quoted to keep one with spaces together.
        const auto command = "import -window root '" + juce::File (folder).getChildFile ("processing-rack-screen.png").getFullPathName() + "'";
        EXPECT_EQ (std::system (command.toRawUTF8()), 0) << command;
    }
}
}
