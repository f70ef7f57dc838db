#include "SpotListTestSupport.h"

#include "app/services/QLApplication.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "sampler/pages/services/QLTreeItemMoves.h"
#include "spotting/services/QLDBTreeItem.h"
#include "spotting/services/QLSpotToDatabaseComponent.h"
#include "spotting/services/QLSpottingContent.h"
#include "spotting/services/QLTreeView.h"
#include "widgets/buttons/QLMixedStateButton.h"
#include "widgets/components/QLHQDatabaseSelector.h"

namespace
{
using spottest::SpotListFixture;

juce::StringArray namesOf (const juce::ValueTree& node)
{
    juce::StringArray names;
    for (const auto& child : node)
        names.add (child["name"].toString());
    return names;
}

TEST (SpotTreeMenu, AFolderIsASubMenuWhoseIdFollowsItsChildren)
{
    juce::ValueTree tree ("f"), a ("f"), x ("i"), y ("i");
    a.setProperty ("title", "A", nullptr);
    a.setProperty ("recid", 30, nullptr);
    x.setProperty ("title", "x", nullptr);
    x.setProperty ("recid", 10, nullptr);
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

struct SpottingPanelFixture : public SpotListFixture
{
    SpottingPanelFixture()
    {
        qltest::prepareXServer();
        folder = addFolder (root(), "Reel");
        done = addItem (folder, "done", true);
        open = addItem (folder, "open", false);
        content = std::make_unique<QLSpottingContent> (manager->getRoot(), juce::ValueTree(), juce::ValueTree());
        content->setBounds (0, 0, 300, 300);
        auto& view = content->getTreeView();
        view.getRootItem()->getSubItem (1)->setOpen (true);
    }

    juce::TreeViewItem* row (int index)  { return content->getTreeView().getRootItem()->getSubItem (1)->getSubItem (index); }

    juce::ValueTree folder, done, open;
    std::unique_ptr<QLSpottingContent> content;
};

TEST_F (SpottingPanelFixture, TheButtonShowsTheSelectionsStateAndAClickSetsEveryItem)
{
    auto& button = content->getTransferredButton();
    EXPECT_FALSE (button.isEnabled());

    row (0)->setSelected (true, true);
    ASSERT_TRUE (qltest::waitUntil ([&] { return button.getState() == 1; }));
    EXPECT_TRUE (button.isEnabled());
    row (1)->setSelected (true, false);
    ASSERT_TRUE (qltest::waitUntil ([&] { return button.getState() == 2; }));
    EXPECT_TRUE ((bool) done["flag"]);
    EXPECT_FALSE ((bool) open["flag"]);

    // A click on the mixed state turns the button off: every selected item follows.
    button.triggerClick();
    ASSERT_TRUE (qltest::waitUntil ([&] { return ! (bool) done["flag"]; }));
    EXPECT_FALSE ((bool) open["flag"]);
    EXPECT_EQ (number ("SELECT sum(transferred) FROM tracks WHERE folder_id=" + folder["recid"].toString()), 0);
    button.triggerClick();
    ASSERT_TRUE (qltest::waitUntil ([&] { return (bool) done["flag"] && (bool) open["flag"]; }));

    content->getTreeView().clearSelectedItems();
    ASSERT_TRUE (qltest::waitUntil ([&] { return button.getState() == 0 && ! button.isEnabled(); }));

    // A disabled view keeps its selection when its background is clicked.
    row (0)->setSelected (true, true);
    content->setEnabled (false);
    auto& view = content->getTreeView();
    view.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0, 0, 0, 0, &view, &view,
                                      juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false));
    EXPECT_EQ (view.getNumSelectedItems(), 1);
    content->setEnabled (true);

    QLSpotItem item (done);
    setTransferredFlagAction (false, item);
    EXPECT_FALSE ((bool) done["flag"]);
    EXPECT_EQ (number ("SELECT transferred FROM tracks WHERE id=" + done["recid"].toString()), 0);
}

TEST_F (SpottingPanelFixture, TheSwapNoticeTicksCommand8360AndEmptyProvidersGiveNothing)
{
    auto& view = content->getTreeView();
    juce::ApplicationCommandInfo info (8360);
    content->getCommandInfo (8360, info);
    EXPECT_FALSE ((info.flags & juce::ApplicationCommandInfo::isTicked) != 0);

    view.folderSwapped (true);
    juce::ApplicationCommandInfo ticked (8360);
    content->getCommandInfo (8360, ticked);
    EXPECT_TRUE ((ticked.flags & juce::ApplicationCommandInfo::isTicked) != 0);
    EXPECT_TRUE (content->isSwapFolderTicked());

    EXPECT_EQ (view.draggedRecordsProvider(), nullptr);
    EXPECT_EQ (view.transferOptionsProvider(), nullptr);
    EXPECT_EQ (view.getSpotRoot(), manager->getRoot());
}

//==============================================================================
struct SpotToDatabaseFixture : public ::testing::Test
{
    // The recent files live in the preferences model, which lives as long as a reference does.
    QLApplication::Ptr application = QLApplication::getInstance();

    SpotToDatabaseFixture()
    {
        qltest::prepareXServer();
        QLApplication::getInstance()->extraPrefs.removeChild (QLApplication::getInstance()->extraPrefs.getChildWithName ("spotdbrecents"),
                                                              nullptr);
    }

    juce::ValueTree addField (const juce::String& name)
    {
        juce::ValueTree field ("item");
        field.setProperty ("name", name, nullptr);
        panel.getEntries().appendChild (field, nullptr);
        return field;
    }

    juce::UndoManager undo;
    QLSpotToDatabaseComponent panel { &undo };
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter scopedAlerts { alerts };
    QLRecordingChooserPresenter chooser;
    QLScopedChooserPresenter scopedChooser { chooser };
    qltest::TempFolder folder;
};

TEST_F (SpotToDatabaseFixture, PastingAddsOneChoicePerLineBeforeTheLastChoice)
{
    auto field = addField ("Category");
    juce::SystemClipboard::copyTextToClipboard ("a\nb");
    panel.handleHeaderMenuResult (field, 6);
    EXPECT_EQ (namesOf (field).joinIntoString ("|"), "b|a");

    EXPECT_EQ (QLSpotToDatabaseComponent::splitPastedText ("x\r\ny"), juce::StringArray ({ "x", "", "y" }));
    EXPECT_EQ (QLSpotToDatabaseComponent::splitPastedText ("\"q\nr\"\ns"), juce::StringArray ({ "\"q\nr\"", "s" }));
    EXPECT_TRUE (QLSpotToDatabaseComponent::splitPastedText ("").isEmpty());
}

TEST_F (SpotToDatabaseFixture, TheTrashButtonAsksAndTheHeaderMenuDoesNot)
{
    auto field = addField ("Category");
    alerts.setAnswer (1);
    panel.trashField (field);
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "Delete this Field");
    EXPECT_EQ (panel.getEntries().getNumChildren(), 1);
    alerts.setAnswer (0);
    panel.trashField (field);
    EXPECT_EQ (panel.getEntries().getNumChildren(), 0);

    auto other = addField ("Mood");
    panel.handleHeaderMenuResult (other, 4);
    EXPECT_EQ (panel.getEntries().getNumChildren(), 0);
    EXPECT_EQ (alerts.count(), 2);
}

TEST_F (SpotToDatabaseFixture, TheOptionsMenuOffersUnlistedFieldsAndExistingRecentFiles)
{
    addField ("Mood");
    auto itemsOf = [] (const juce::PopupMenu& menu)
    {
        juce::StringArray texts;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            texts.add (it.getItem().isSeparator ? juce::String ("-") : it.getItem().text + ":" + juce::String (it.getItem().itemID));
        return texts;
    };

    EXPECT_EQ (itemsOf (panel.buildOptionsMenu()), juce::StringArray ({ "Clear Selections:1", "Export to Text:2", "Import List:3" }));

    panel.setAssignableFields (std::make_shared<juce::StringArray> (juce::StringArray ({ "Category", "Mood", "Scene" })));
    auto menu = panel.buildOptionsMenu();
    juce::PopupMenu::MenuItemIterator first (menu);
    ASSERT_TRUE (first.next());
    EXPECT_EQ (first.getItem().text, "New Field to Assign");
    EXPECT_EQ (itemsOf (*first.getItem().subMenu), juce::StringArray ({ "Category:100", "Scene:102" }));

    panel.handleOptionsResult (102);
    panel.handleOptionsResult (100);
    EXPECT_EQ (panel.getEntryNames(), juce::StringArray ({ "Category", "Mood", "Scene" }));

    // Six exports: the newest five remain, newest first; a file gone is not offered.
    for (int i = 0; i < 6; ++i)
    {
        chooser.setAnswer ({ folder.child ("list" + juce::String (i) + ".txt") });
        panel.handleOptionsResult (2);
    }
    auto recents = panel.getRecentFiles();
    ASSERT_NE (recents, nullptr);
    ASSERT_EQ (recents->size(), 5);
    EXPECT_EQ ((*recents)[0], folder.child ("list5.txt").getFullPathName());
    EXPECT_FALSE (recents->contains (folder.child ("list0.txt").getFullPathName()));

    folder.child ("list4.txt").deleteFile();
    const auto texts = itemsOf (panel.buildOptionsMenu());
    EXPECT_TRUE (texts.contains ("-"));
    const auto withRecents = panel.buildOptionsMenu();
    juce::PopupMenu::MenuItemIterator it (withRecents);
    juce::StringArray recentTexts;
    while (it.next())
        if (it.getItem().text == "Open Recent")
            recentTexts = itemsOf (*it.getItem().subMenu);
    EXPECT_EQ (recentTexts.size(), 4);
    EXPECT_FALSE (recentTexts.joinIntoString (",").contains ("list4"));
}

TEST_F (SpotToDatabaseFixture, ExportWritesCrLfJsonThatImportsBackAndOtherTextIsRefused)
{
    auto field = addField ("Mood");
    juce::ValueTree choice ("item");
    choice.setProperty ("name", juce::String::fromUTF8 ("Sp\xc3\xa4t"), nullptr);
    choice.setProperty ("checked", true, nullptr);
    field.appendChild (choice, nullptr);

    const auto file = folder.child ("list.txt");
    file.replaceWithText ("old");
    ASSERT_TRUE (panel.exportList (file));
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    const juce::String text = juce::String::fromUTF8 ((const char*) bytes.getData(), (int) bytes.getSize());
    EXPECT_NE ((juce::uint8) bytes[0], 0xef);
    EXPECT_TRUE (text.contains ("\r\n"));
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));

    panel.getEntries().removeAllChildren (nullptr);
    ASSERT_TRUE (panel.importList (file));
    EXPECT_EQ (panel.getEntryNames(), juce::StringArray ("Mood"));
    EXPECT_EQ (panel.getEntries().getChild (0).getChild (0)["name"].toString(), juce::String::fromUTF8 ("Sp\xc3\xa4t"));
    EXPECT_TRUE ((bool) panel.getEntries().getChild (0).getChild (0)["checked"]);

    panel.clearSelections();
    EXPECT_FALSE ((bool) panel.getEntries().getChild (0).getChild (0)["checked"]);

    const auto bad = folder.child ("bad.txt");
    bad.replaceWithText ("this is { not json");
    EXPECT_FALSE (panel.importList (bad));
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "Load Error");
    EXPECT_EQ (alerts.alerts()[0].text, "The text is not in the proper format");
    EXPECT_EQ (panel.getEntryNames(), juce::StringArray ("Mood"));
}

TEST_F (SpotToDatabaseFixture, ChoicesSortNaturallyAndRowMenusEditThroughTheUndoManager)
{
    auto field = addField ("Take");
    for (auto* name : { "a10", "b", "a2", "a2" })
    {
        juce::ValueTree choice ("item");
        choice.setProperty ("name", name, nullptr);
        choice.setProperty ("tag", field.getNumChildren(), nullptr);
        field.appendChild (choice, nullptr);
    }
    panel.sortEntries();
    EXPECT_EQ (namesOf (field), juce::StringArray ({ "a2", "a2", "a10", "b" }));
    EXPECT_EQ ((int) field.getChild (0)["tag"], 2);
    EXPECT_LT (compareSpotChoiceNames ("a2", "a10"), 0);
    EXPECT_GT (compareSpotChoiceNames ("b", "a10"), 0);

    panel.handleRowMenuResult (field.getChild (0), 1);
    EXPECT_EQ (field.getChild (0)["name"].toString(), "Untitled");
    EXPECT_EQ ((int) field.getChild (0)["rename"], 1);
    undo.beginNewTransaction();
    panel.handleRowMenuResult (field.getChild (0), 3);
    EXPECT_EQ (field.getNumChildren(), 4);
    undo.undo();
    EXPECT_EQ (field.getNumChildren(), 5);

    panel.addItemToField (field);
    EXPECT_EQ (field.getChild (0)["name"].toString(), "Untitled Item");
}

TEST_F (SpotToDatabaseFixture, ATargetChosenIsShownRememberedAndAnnounced)
{
    juce::StringArray told;
    panel.databaseChosen = [&told] (const juce::String& name) { told.add (name); };
    panel.chooseTargetDatabase ("Effects", false);
    panel.chooseTargetDatabase ("Music", true);
    EXPECT_EQ (told, juce::StringArray ({ "Effects", "Music" }));
    EXPECT_EQ (panel.getDatabaseSelector().getText(), "Music");
    EXPECT_EQ (QLApplication::getInstance()->extraPrefs["spotToDBdb"].toString(), "Music");
}

TEST (SpotToDatabaseToggle, ALowButtonDrawsNothingAndATallOneItsBox)
{
    qltest::prepareXServer();
    QLSpotToDatabaseToggleLookAndFeel look;
    juce::ToggleButton button ("T");
    button.setLookAndFeel (&look);
    button.setToggleState (true, juce::dontSendNotification);

    for (int height : { 8, 20 })
    {
        button.setSize (40, height);
        juce::Image image (juce::Image::ARGB, 40, height, true);
        {
            juce::Graphics g (image);
            look.drawToggleButton (g, button, false, false);
        }
        const auto centre = image.getPixelAt (8, height / 2);
        if (height == 8)
            EXPECT_EQ (centre.getAlpha(), 0);
        else
            EXPECT_EQ (centre.getARGB(), 0xffd99634u);
    }
    button.setLookAndFeel (nullptr);
}

TEST (SpotToDatabaseRows, MovingRowsUnderTheirOwnDescendantMovesNothing)
{
    qltest::prepareXServer();
    juce::TreeView view;
    juce::ValueTree list ("choices"), field ("item"), choice ("item"), other ("item");
    list.appendChild (field, nullptr);
    field.appendChild (choice, nullptr);
    list.appendChild (other, nullptr);

    moveSelectedTreeItems (view, { field }, choice, 0, nullptr);
    EXPECT_EQ (list.indexOf (field), 0);
    EXPECT_EQ (choice.getParent(), field);

    moveSelectedTreeItems (view, { other }, field, 1, nullptr);
    EXPECT_EQ (field.indexOf (other), 1);
    moveSelectedTreeItems (view, { choice }, field, 2, nullptr);
    EXPECT_EQ (field.indexOf (choice), 1);
}
}
