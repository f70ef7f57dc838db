/*
 * Exercises the spotting panel through its tree rows, column header, buttons, menus and command
 * ids, and checks the outcome in the value trees, the database and the panel itself. A shared
 * fixture builds one folder with a flagged and an unflagged item, puts a panel over them and
 * installs a command manager for as long as the test runs. Parts of the panel follow the selection
 * through posted messages, so tests that depend on them poll with waitUntil before checking. The
 * application object and its preferences are shared state, which is why the fixture clears the
 * keys it relies on before it builds the panel.
 */
#include "../spotlists/SpotListTestSupport.h"

#include "app/preferences/QLApplication.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "sampler/pages/treeitems/QLTreeItemMoves.h"
#include "spotting/views/QLDBTreeItem.h"
#include "spotting/views/QLSpottingContent.h"
#include "spotting/views/QLTreeView.h"
#include "widgets/buttons/QLMixedStateButton.h"
#include "widgets/globalcommands/QLGlobalCommandManager.h"

namespace
{
using spottest::SpotListFixture;

// Ids are handed out children first. With x and y inside A, x takes 1, y takes 2 and the folder
// itself takes 3, and the map leads from each menu id back to a recid.
TEST (SpotTreeMenu, AFolderIsASubMenuWhoseIdFollowsItsChildren)
{
    juce::ValueTree tree ("f"), a ("f"), x ("i"), y ("i");
    a.setProperty ("title", "A", nullptr);
    a.setProperty ("recid", 30, nullptr);
    x.setProperty ("title", "x", nullptr);
    x.setProperty ("recid", 10, nullptr);
    // y is left without a recid on purpose: it still uses up menu id 2, and the map holds 0 for
    // it.
    y.setProperty ("title", "y", nullptr);
    tree.appendChild (a, nullptr);
    a.appendChild (x, nullptr);
    a.appendChild (y, nullptr);

    int counter = 0;
    std::map<int, int> ids;
    auto menu = buildSpotTreeMenu (tree, counter, ids);

    juce::PopupMenu::MenuItemIterator top (menu);
    ASSERT_TRUE (top.next());
    EXPECT_EQ (top.getItem().text, "A");
    EXPECT_EQ (top.getItem().itemID, 3);
    ASSERT_NE (top.getItem().subMenu, nullptr);
    juce::PopupMenu::MenuItemIterator inner (*top.getItem().subMenu);
    ASSERT_TRUE (inner.next());
    EXPECT_EQ (inner.getItem().text, "x");
    EXPECT_EQ (inner.getItem().itemID, 1);
    ASSERT_TRUE (inner.next());
    EXPECT_EQ (inner.getItem().itemID, 2);
    EXPECT_FALSE (top.next());
    EXPECT_EQ (ids, (std::map<int, int> { { 1, 10 }, { 2, 0 }, { 3, 30 } }));
}

// Order matters in here: the command manager goes in before the panel is built, and the panel is
// destroyed before the manager is taken out again.
struct SpottingPanelFixture : public SpotListFixture
{
    SpottingPanelFixture()
    {
        qltest::prepareXServer();
        QLGlobalCommandManager::set (&commands);
        auto& app = *QLApplication::getInstance();
        // An absent key means the default. A value left over from another test would change row
        // heights, the ticks in the Edit menu and how the flag preference flips.
        app.v5Prefs.removeProperty ("tableFontSize", nullptr);
        app.valuePrefs.removeProperty ("buildFolderStructure", nullptr);
        app.v5Prefs.removeProperty ("listenToXferFlag", nullptr);
        folder = addFolder (root(), "Reel");
        done = addItem (folder, "done", true);
        open = addItem (folder, "open", false);
        content = std::make_unique<QLSpottingContent> (manager->getRoot(), colours, hqprefs);
        content->setBounds (0, 0, 300, 300);
        // The main content lists 8360 for the panel.
        juce::ApplicationCommandInfo swap (8360);
        content->getCommandInfo (8360, swap);
        commands.registerCommand (swap);
        auto& view = content->getTreeView();
        // The folder's row is sub-item 1 of the root item. It has to be open, since JUCE lays out
        // the children of open items and the tests need these two rows on view.
        view.getRootItem()->getSubItem (1)->setOpen (true);
    }

    ~SpottingPanelFixture() override
    {
        // The panel goes first, while the global manager is still set; the commands member
        // outlives both steps because members are destroyed after this body.
        content = nullptr;
        QLGlobalCommandManager::set (nullptr);
    }

    // Gives the row of a child of the folder: 0 is the flagged item, 1 the unflagged one, until a
    // test deletes something. The lookups are not checked for null, so the folder's row must
    // exist.
    juce::TreeViewItem* row (int index)  { return content->getTreeView().getRootItem()->getSubItem (1)->getSubItem (index); }

    // Holding this pointer keeps the application alive for the whole test. Member initialisers run
    // before the constructor body, so it is already held when the body touches the preferences.
    QLApplication::Ptr application = QLApplication::getInstance();
    juce::ApplicationCommandManager commands;
    juce::ValueTree colours { "colours" }, hqprefs { "hqprefs" };
    juce::ValueTree folder, done, open;
    std::unique_ptr<QLSpottingContent> content;
};
// The button has three states: 0 for off, 1 for on and 2 for a selection whose flags differ. It is
// disabled while nothing is selected.
TEST_F (SpottingPanelFixture, TheButtonShowsTheSelectionsStateAndAClickSetsEveryItem)
{
    auto& button = content->getTransferredButton();
    EXPECT_FALSE (button.isEnabled());

    row (0)->setSelected (true, true);
    // The button catches up with the selection later, through the message loop, so the state is
    // polled and not read at once.
    ASSERT_TRUE (qltest::waitUntil ([&] { return button.getState() == 1; }));
    EXPECT_TRUE (button.isEnabled());
    // The second argument keeps row 0 selected. One flagged and one unflagged item together give
    // the mixed state, and showing it must leave both flags as they were.
    row (1)->setSelected (true, false);
    ASSERT_TRUE (qltest::waitUntil ([&] { return button.getState() == 2; }));
    EXPECT_TRUE ((bool) done["flag"]);
    EXPECT_FALSE ((bool) open["flag"]);

    // A click on the mixed state turns the button off: every selected item follows.
    button.triggerClick();
    ASSERT_TRUE (qltest::waitUntil ([&] { return ! (bool) done["flag"]; }));
    EXPECT_FALSE ((bool) open["flag"]);
    // The flag lives in the value tree and in the tracks table, and a click has to change both.
    // With both rows at 0 the sum over the folder is 0.
    EXPECT_EQ (number ("SELECT sum(transferred) FROM tracks WHERE folder_id=" + folder["recid"].toString()), 0);
    // The button is now off, so this click turns it on and sets both items, including the one that
    // was unflagged at the start.
    button.triggerClick();
    ASSERT_TRUE (qltest::waitUntil ([&] { return (bool) done["flag"] && (bool) open["flag"]; }));

    content->getTreeView().clearSelectedItems();
    ASSERT_TRUE (qltest::waitUntil ([&] { return button.getState() == 0 && ! button.isEnabled(); }));

    // A disabled view keeps its selection when its background is clicked.
    row (0)->setSelected (true, true);
    content->setEnabled (false);
    auto& view = content->getTreeView();
    // The handler is called directly with a hand-made single click at the view's origin, so the
    // test needs no real pointer.
    view.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0, 0, 0, 0, &view, &view,
                                      juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false));
    EXPECT_EQ (view.getNumSelectedItems(), 1);
    content->setEnabled (true);

    // The action also works on one item given to it, without the selection. The second click had
    // set this flag, so false is a real change, and tree and table both show it as soon as the
    // call returns.
    QLSpotItem item (done);
    setTransferredFlagAction (false, item);
    EXPECT_FALSE ((bool) done["flag"]);
    EXPECT_EQ (number ("SELECT transferred FROM tracks WHERE id=" + done["recid"].toString()), 0);
}

// On an untouched panel both providers return null, so a caller has to test the result before
// using it. The root comparison is by identity: ValueTree's == asks whether both handles share one
// node.
TEST_F (SpottingPanelFixture, EmptyProvidersGiveNothing)
{
    auto& view = content->getTreeView();
    EXPECT_EQ (view.draggedRecordsProvider(), nullptr);
    EXPECT_EQ (view.transferOptionsProvider(), nullptr);
    EXPECT_EQ (view.getSpotRoot(), manager->getRoot());
}

// Packs a column list into short strings that can be compared in one go: the id, then + if
// visible, then (md) for that type. A visible Description becomes "Description+(md)". An item with
// no visible property counts as hidden.
juce::StringArray columnIds (const juce::ValueTree& columns)
{
    juce::StringArray ids;
    for (const auto& item : columns)
        ids.add (item["id"].toString() + ((bool) item.getProperty ("visible", false) ? "+" : "") + (item["type"] == "md" ? "(md)" : ""));
    return ids;
}

// Building the panel over an empty preferences tree writes the default list into it. Header ids
// run from 1 in list order, so 1 is Title and 4 is Description; later tests rely on those numbers.
TEST_F (SpottingPanelFixture, AFreshPreferenceFileGetsSevenColumnsWithTitleFirstAndAlone)
{
    const auto columns = hqprefs.getChildWithName ("spottingcolumns");
    EXPECT_EQ (columnIds (columns), juce::StringArray ({ "Title+", "XferPath", "SourcePath", "Description(md)", "Category(md)",
                                                        "Scene(md)", "SuperNote" }));
    auto& header = content->getHeader();
    // With false the header counts hidden columns too, with true the visible ones alone.
    ASSERT_EQ (header.getNumColumns (false), 7);
    EXPECT_EQ (header.getNumColumns (true), 1);
    for (int id = 1; id <= 7; ++id)
        EXPECT_EQ (header.getColumnWidth (id), 200) << id;

    // A stored list keeps its order, gets what it lacks, and has Title put first.
    juce::ValueTree prefs ("hqprefs");
    auto stored = prefs.getOrCreateChildWithName ("spottingcolumns", nullptr);
    // Title is stored second so that the move to the front can be seen. Neither item has a type,
    // and the result shows that none is added: Scene comes back without (md), while the appended
    // columns carry theirs.
    for (auto* id : { "Scene", "Title" })
    {
        juce::ValueTree item ("item");
        item.setProperty ("id", id, nullptr);
        item.setProperty ("visible", true, nullptr);
        item.setProperty ("width", 90, nullptr);
        stored.appendChild (item, nullptr);
    }
    // A ValueTree is a handle to a shared node, so what this panel does to prefs can be read
    // through stored.
    QLSpottingContent other (manager->getRoot(), colours, prefs);
    EXPECT_EQ (columnIds (stored), juce::StringArray ({ "Title+", "Scene+", "XferPath", "SourcePath", "Description(md)",
                                                       "Category(md)", "SuperNote" }));
    // Ids follow the corrected order, so 2 is Scene here, with its stored width of 90 and not the
    // default 200.
    EXPECT_EQ (other.getHeader().getColumnWidth (2), 90);
}

TEST_F (SpottingPanelFixture, HeaderChangesAreStoredAndSetTheRowsWidth)
{
    auto& header = content->getHeader();
    content->setSize (300, 300);
    // The fixture already gave the panel this size, and JUCE does not call resized() when the size
    // stays the same, so it is called by hand.
    content->resized();
    EXPECT_EQ (spotRowMetrics::getRowWidth(), -1);   // Title alone, narrower than the panel

    header.setColumnVisible (4, true);    // Description
    // Title comes first when a list is loaded, but a later move by the user is kept: Description
    // is stored ahead of it.
    header.moveColumn (4, 0);
    header.setColumnWidth (1, 150);
    // JUCE's header tells its listeners asynchronously. Calling both listener methods directly
    // lets the checks below run without waiting.
    content->tableColumnsChanged (&header);
    content->tableColumnsResized (&header);
    const auto columns = content->getColumns();
    EXPECT_EQ (columnIds (columns).joinIntoString (","), "Description+(md),Title+,XferPath,SourcePath,Category(md),Scene(md),SuperNote");
    EXPECT_EQ ((int) columns.getChildWithProperty ("id", "Title")["width"], 150);
    // Title at 150 plus Description at 200 makes 350, wider than the 300 panel, so the rows take
    // that width. While the columns fitted, the value was -1.
    EXPECT_EQ (spotRowMetrics::getRowWidth(), 350);
    EXPECT_EQ (content->getVisibleColumnsWidth(), 350);

    // A header column without its item: an assertion, and the others are still stored.
    qltest::LogCapture log;
    header.addColumn ("Stray", 99, 50, 30, -1, 15);
    header.setColumnVisible (5, true);
    content->tableColumnsChanged (&header);
    EXPECT_TRUE (log.contains ("a column item for every header column"));
    EXPECT_TRUE ((bool) columns.getChildWithProperty ("id", "Category")["visible"]);

    // The header scrolls with the rows.
    content->setSize (200, 300);
    auto* viewport = content->getTreeView().getViewport();
    // A viewport limits the position to what its content allows, so the scroll is tried again on
    // every poll until the wider rows are laid out and it takes effect. It may stop short of 60,
    // which is why the header is compared with the actual position.
    ASSERT_TRUE (qltest::waitUntil ([&] { viewport->setViewPosition (60, 0); return viewport->getViewPositionX() > 0; }));
    ASSERT_TRUE (qltest::waitUntil ([&] { return header.getX() == -viewport->getViewPositionX(); }));
    EXPECT_EQ (header.getX(), -content->getTreeView().getViewport()->getViewPositionX());
    EXPECT_LT (header.getX(), 0);
}

TEST_F (SpottingPanelFixture, TheTableFontSizeSetsTheRowHeight)
{
    // The four pairs fit one and a half times the size plus one, as a whole number: 12 gives 19,
    // and 11.5 gives 18.25, which becomes 18.
    const std::pair<double, int> cases[] = { { 12.0, 19 }, { 10.0, 16 }, { 20.0, 31 }, { 11.5, 18 } };
    for (const auto& [size, height] : cases)
    {
        application->v5Prefs.setProperty ("tableFontSize", size, nullptr);
        EXPECT_EQ (spotRowMetrics::getRowHeight(), height) << size;
    }
    // The preferences outlast this test, so the key is removed and the default size applies again.
    application->v5Prefs.removeProperty ("tableFontSize", nullptr);
}

TEST_F (SpottingPanelFixture, TheCommandsTheirKeysAndWhenTheyAreActive)
{
    juce::Array<juce::CommandID> ids;
    content->getAllCommands (ids);
    // The comparison covers the order as well as the content, so adding or moving a command means
    // changing this list.
    EXPECT_EQ (ids, juce::Array<juce::CommandID> ({ 8242, 8361, 8247, 8248, 8305, 8262, 8263, 8251, 8206, 8249, 8250 }));

    const auto info = [&] (juce::CommandID id)
    {
        juce::ApplicationCommandInfo result (id);
        content->getCommandInfo (id, result);
        return result;
    };
    struct Key { juce::CommandID id; juce::KeyPress key; };
    for (const auto& k : { Key { 8206, juce::KeyPress ('s') }, Key { 8242, juce::KeyPress ('n', juce::ModifierKeys::commandModifier, 0) },
                           Key { 8247, juce::KeyPress ('d', juce::ModifierKeys::commandModifier, 0) },
                           Key { 8248, juce::KeyPress (juce::KeyPress::backspaceKey, juce::ModifierKeys::commandModifier, 0) },
                           Key { 8361, juce::KeyPress ('e') } })
        EXPECT_TRUE (info (k.id).defaultKeypresses.contains (k.key)) << k.id;

    // JUCE keeps a disabled flag, not an enabled one, so active means that the bit is clear. Each
    // call asks the panel afresh and sees the current selection.
    const auto active = [&] (juce::CommandID id) { return (info (id).flags & juce::ApplicationCommandInfo::isDisabled) == 0; };
    for (auto id : ids)
        EXPECT_EQ (info (id).categoryName, "Spotting") << id;
    EXPECT_EQ (info (8250).description, "Clears the transfer flag for the selected items in the spotting list.");

    // Nothing selected: only New Folder and the exports.
    juce::StringArray on;
    for (auto id : ids)
        if (active (id))
            on.add (juce::String (id));
    EXPECT_EQ (on, juce::StringArray ({ "8242", "8305", "8262", "8263" }));

    row (0)->setSelected (true, true);
    EXPECT_TRUE (active (8361));   // one spot item
    EXPECT_TRUE (active (8251));
    row (1)->setSelected (true, false);
    // Two rows are selected now. 8251 needs a single one, while the two flag commands accept
    // several.
    EXPECT_FALSE (active (8251));
    EXPECT_TRUE (active (8249));
    EXPECT_TRUE (active (8250));
    // Returning false for an unknown id lets JUCE offer the command to the next target.
    EXPECT_FALSE (content->perform (juce::ApplicationCommandTarget::InvocationInfo (1234)));

    // Rename of a selected row that is not shown does nothing.
    row (1)->setSelected (true, true);
    // The menu bar at 18 and the column header at 25 already add up to more than 40, so no room is
    // left for rows. The wait makes sure the row's component is really gone.
    content->setSize (300, 40);
    ASSERT_TRUE (qltest::waitUntil ([&] { return dynamic_cast<QLDBTreeItem*> (row (1))->getRowComponent() == nullptr; }));
    // True means the command was handled, even though there is no row component to work on.
    EXPECT_TRUE (content->perform (juce::ApplicationCommandTarget::InvocationInfo (8251)));
    EXPECT_TRUE (content->perform (juce::ApplicationCommandTarget::InvocationInfo (8361)));
}

// The recording presenter answers at once with the index set beforehand, so the answer has to be
// set before the command runs and the result can be checked straight after it.
TEST_F (SpottingPanelFixture, DeletingAsksFirstAndCancelKeepsTheNodes)
{
    QLRecordingAlertPresenter alerts;
    // Declared after the presenter it points to, so it is destroyed first.
    QLScopedAlertPresenter scoped (alerts);
    row (0)->setSelected (true, true);

    alerts.setAnswer (1);   // Cancel
    content->perform (juce::ApplicationCommandTarget::InvocationInfo (8248));
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "Remove spots from list");
    EXPECT_EQ (alerts.alerts()[0].text, "This function will remove the selected spotting items from the list.  "
                                        "This is not undo-able.  Are you sure you want to continue?");
    EXPECT_EQ (folder.getNumChildren(), 2);

    alerts.setAnswer (0);   // OK
    content->perform (juce::ApplicationCommandTarget::InvocationInfo (8248));
    // The folder had two children and one was selected, so one remains.
    EXPECT_EQ (folder.getNumChildren(), 1);
}

// The menu is flattened to one string, with - for a separator and * for a tick. Both preferences
// were cleared by the fixture, so the ticks show the defaults: building folders is off, respecting
// the flag is on.
TEST_F (SpottingPanelFixture, EditMenuItemsFlipTheirPreferencesAndACancelledChooserChangesNothing)
{
    auto menu = content->getMenuForIndex (0, "Edit");
    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        texts.add (it.getItem().isSeparator ? juce::String ("-") : it.getItem().text + (it.getItem().isTicked ? "*" : ""));
    EXPECT_EQ (texts.joinIntoString ("|"), "New Folder|-|Transfer Selection|Spot into DAW|-|Delete Selection|Rename Selection|"
                                           "Edit Super Note|-|Build Folder Structure|Respect Transfer Flag State*|Set Transferred Flag|"
                                           "Clear Transferred Flag|Override a Folder's Transfer Path|Clear a Folder's Transfer Path|-|"
                                           "Toggle Swapping Folder into Browser");
    EXPECT_EQ (content->getMenuBarNames(), juce::StringArray ({ "Edit", "Load/Save" }));

    // The first argument is the item id, the second the index of the menu. Each choice flips its
    // preference from the default, so the first becomes true and the second false.
    content->menuItemSelected (1, 0);
    EXPECT_TRUE ((bool) application->valuePrefs["buildFolderStructure"]);
    content->menuItemSelected (2, 0);
    EXPECT_FALSE ((bool) application->v5Prefs["listenToXferFlag"]);

    // With no answer set, the presenter acts as a cancelled chooser. The request is still
    // recorded, but the folder must not gain an xferpath property, not even an empty one.
    QLRecordingChooserPresenter chooser;
    QLScopedChooserPresenter scoped (chooser);
    content->getTreeView().getRootItem()->getSubItem (1)->setSelected (true, true);
    content->menuItemSelected (3, 0);
    ASSERT_EQ (chooser.count(), 1);
    EXPECT_EQ (chooser.requests()[0].title, "Choose the overriden transfer path.");
    EXPECT_FALSE (folder.hasProperty ("xferpath"));

    qltest::TempFolder target;
    chooser.setAnswer ({ target.get() });
    content->menuItemSelected (3, 0);
    EXPECT_EQ (folder["xferpath"].toString(), target.get().getFullPathName());
}

// The signal carries true on swapping in and false on swapping out. A refresh also ends the swap
// but sends nothing.
TEST_F (SpottingPanelFixture, ASwappedFolderDisablesTheTabAndRefreshEndsItQuietly)
{
    juce::Array<bool> told;
    content->swapFolderToggled.connect ([&] (bool in) { told.add (in); });
    content->getTreeView().getRootItem()->getSubItem (1)->setSelected (true, true);
    // The command is disabled until the panel has taken in the new selection, so performing it has
    // to wait for that.
    ASSERT_TRUE (qltest::waitUntil ([&] {
        juce::ApplicationCommandInfo info (8360);
        content->getCommandInfo (8360, info);
        return (info.flags & juce::ApplicationCommandInfo::isDisabled) == 0;
    }));

    EXPECT_TRUE (content->perform (juce::ApplicationCommandTarget::InvocationInfo (8360)));
    EXPECT_EQ (told, juce::Array<bool> ({ true }));
    EXPECT_FALSE (content->getHolder().isEnabled());
    EXPECT_FALSE (content->getMenuBar().isEnabled());
    juce::Array<juce::CommandID> ids;
    content->getAllCommands (ids);
    // While swapped in, the panel offers none of its listed commands. 8360 is outside that list
    // and still answers, now with a tick.
    EXPECT_TRUE (ids.isEmpty());
    juce::ApplicationCommandInfo info (8360);
    content->getCommandInfo (8360, info);
    EXPECT_TRUE ((info.flags & juce::ApplicationCommandInfo::isTicked) != 0);

    content->refresh();
    EXPECT_TRUE (content->getHolder().isEnabled());
    EXPECT_TRUE (content->getMenuBar().isEnabled());
    EXPECT_FALSE (content->isSwapFolderTicked());
    // Still the one entry from swapping in. The next two calls add true and false, which shows
    // that the refresh really reset the state.
    EXPECT_EQ (told.size(), 1);

    content->perform (juce::ApplicationCommandTarget::InvocationInfo (8360));
    content->perform (juce::ApplicationCommandTarget::InvocationInfo (8360));
    EXPECT_EQ (told, juce::Array<bool> ({ true, true, false }));
}

// A single selected folder is what gets swapped; a spot item or an empty selection falls back to
// the root of the list.
TEST_F (SpottingPanelFixture, TheSwapShowsTheSelectedFolderAndCanAlwaysSwapBack)
{
    const auto swapActive = [this]
    {
        juce::ApplicationCommandInfo info (8360);
        content->getCommandInfo (8360, info);
        return (info.flags & juce::ApplicationCommandInfo::isDisabled) == 0;
    };
    auto& view = content->getTreeView();
    view.getRootItem()->getSubItem (1)->setSelected (true, true);
    ASSERT_TRUE (qltest::waitUntil (swapActive));
    EXPECT_EQ (content->getFolderToSwap(), folder);

    // Swapped in, the tick shows and the command stays active with any selection, or none.
    content->perform (juce::ApplicationCommandTarget::InvocationInfo (8360));
    view.clearSelectedItems();
    // Lets the panel process the cleared selection first. Without this the command could look
    // active merely because the update had not arrived yet.
    qltest::deliverPostedMessages();
    EXPECT_TRUE (content->isSwapFolderTicked());
    EXPECT_TRUE (swapActive());
    content->perform (juce::ApplicationCommandTarget::InvocationInfo (8360));
    EXPECT_FALSE (content->isSwapFolderTicked());
    // Back in the normal state with nothing selected, the command becomes inactive again once the
    // update is through.
    ASSERT_TRUE (qltest::waitUntil ([&] { return ! swapActive(); }));

    // No single folder selected: the whole list.
    EXPECT_EQ (content->getFolderToSwap(), root());
    row (0)->setSelected (true, true);
    EXPECT_EQ (content->getFolderToSwap(), root());
}

TEST_F (SpottingPanelFixture, RestoringABackupShowsItsBubbleWhileItWaitsThenAddsTheFolder)
{
    const auto backup = manager->writeBackup (juce::Time::getCurrentTime());
    ASSERT_TRUE (backup.existsAsFile());
    // The panel is rebuilt once the backup exists, and then lists it. The new panel is constructed
    // before the assignment deletes the old one.
    content = std::make_unique<QLSpottingContent> (manager->getRoot(), colours, hqprefs);
    content->setBounds (0, 0, 300, 300);
    ASSERT_EQ (content->getBackups().size(), 1);
    const int before = root().getNumChildren();

    // Seen from inside the wait: the bubble is up and the list not yet restored.
    bool bubbleSeen = false, restoredEarly = true;
    // Posted now, this runs when restoreBackupCommand lets messages through during its wait. It
    // holds references to locals, so it has to run before the test returns.
    juce::MessageManager::callAsync ([&]
    {
        bubbleSeen = content->isBackupBubbleShowing() && content->getStatusMessage() == "Loading from Backup";
        restoredEarly = root().getNumChildren() != before;
    });
    EXPECT_TRUE (content->restoreBackupCommand (QLSpottingContent::firstBackupItem));
    EXPECT_TRUE (bubbleSeen);
    EXPECT_FALSE (restoredEarly);
    EXPECT_FALSE (content->isBackupBubbleShowing());
    // The backup comes back as one new child of the root, next to what was there.
    EXPECT_EQ (root().getNumChildren(), before + 1);

    // With the file gone, the same menu item reports failure.
    backup.deleteFile();
    EXPECT_FALSE (content->restoreBackupCommand (QLSpottingContent::firstBackupItem));
}

// The colours are set after the panel was built and still reach the view at once. They are stored
// as hex text with alpha first, so "ff102030" is the opaque colour 0xff102030.
TEST_F (SpottingPanelFixture, TheSpottingColoursReachTheViewAndABadColoursTreeIsAsserted)
{
    colours.setProperty ("spottingBGColor", "ff102030", nullptr);
    colours.setProperty ("spottingTextColor", "ffa0b0c0", nullptr);
    auto& view = content->getTreeView();
    EXPECT_EQ (view.findColour (juce::TreeView::backgroundColourId), juce::Colour (0xff102030));
    EXPECT_EQ (view.findColour (juce::Label::textColourId), juce::Colour (0xffa0b0c0));

    qltest::LogCapture log;
    // An invalid tree is reported through the log, yet construction carries on to the end.
    QLSpottingContent bare (manager->getRoot(), juce::ValueTree(), hqprefs);
    EXPECT_TRUE (log.contains ("the colours tree is valid"));
}

// Puts the panel in a real window, takes a picture of it and checks the fixed layout sizes.
TEST_F (SpottingPanelFixture, TheTabAsAUserSeesIt)
{
    colours.setProperty ("spottingBGColor", "ff2b2b2b", nullptr);
    colours.setProperty ("spottingTextColor", "ffe0e0e0", nullptr);
    content->getHeader().setColumnVisible (4, true);
    content->tableColumnsChanged (&content->getHeader());
    row (0)->setSelected (true, true);

    juce::Component window;
    window.setSize (640, 360);
    content->setBounds (window.getLocalBounds());
    window.addAndMakeVisible (*content);
    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    window.setVisible (true);
    // The condition is never true, so this just runs the full wait and gives the window time to
    // lay itself out and paint. The result is not needed.
    qltest::waitUntil ([] { return false; }, 0.2);

    const auto image = content->createComponentSnapshot (content->getLocalBounds());
    // The picture is written to disk when the variable names a folder; otherwise the test goes
    // straight on to the sizes.
    if (const auto shots = juce::SystemStats::getEnvironmentVariable ("QL_SCREENSHOTS", {}); shots.isNotEmpty())
    {
        juce::PNGImageFormat png;
        juce::FileOutputStream out (juce::File (shots).getChildFile ("spotting-tab.png"));
        // FileOutputStream opens an existing file at its end. Without going back to the start and
        // truncating, a new picture would land behind the old one.
        out.setPosition (0);
        out.truncate();
        png.writeImageToStream (image, out);
    }

    EXPECT_EQ (content->getMenuBar().getHeight(), 18);
    EXPECT_EQ (content->getHeader().getHeight(), 25);
    EXPECT_EQ (content->getTransferredButton().getX(), 85);
    // Title and Description at 200 each give 400: the header is as wide as its visible columns,
    // not the 640 of the window.
    EXPECT_EQ (content->getHeader().getWidth(), 400);
    // The window is a local and does not own the panel, so the panel is detached here and left for
    // the fixture to destroy.
    window.removeChildComponent (content.get());
}
}
