/*
 * Drives a metatag editor from code and reads the result back from the tree it edits. The fixture
 * starts with two tags, Category with four entries and Library with none. Selecting a row in the
 * tag list is what gives the entry list its model, so tests that work on entries select a tag
 * first. Alerts go to a recorder and menus to lambdas that choose immediately, so a choice takes
 * effect before the call returns. Change notifications are asynchronous, and the test that counts
 * them pumps the message queue itself.
 */
#include "QLTestSupport.h"

#include "platform/alerts/QLAlertPresenter.h"
#include "search/metatags/MetaTagModel.h"
#include "search/metatags/QLEditComponent.h"
#include "search/metatags/QLMasterDetailEditor.h"
#include "search/metatags/QLMetatagClipboard.h"
#include "search/documents/QLMetatagTree.h"

namespace
{
// Names come in child order, so comparing the result checks the sorting as well as the content. A
// child without a name adds an empty string instead of being skipped.
juce::StringArray metatagEditorNames (const juce::ValueTree& tree)
{
    juce::StringArray names;
    for (const auto& child : tree)
        names.add (child["name"].toString());
    return names;
}

}

/** An editor over a small metatag tree, counting its change notifications. */
struct MetatagEditorFixture : ::testing::Test
{
    MetatagEditorFixture()
    {
        qltest::prepareXServer();
        metatagsFromJSON (R"([{"Category": ["DOORS", "WIND", "AIR", "FIRE"]}, {"Library": []}])", tree);
        editor = std::make_unique<QLMasterDetailEditor> (tree);
        editor->onChange = [this] (const juce::ValueTree&) { ++changes; };
        // A list box makes components just for the rows that fit on screen, so without a size
        // row() would find none.
        editor->setSize (600, 400);
    }

    // Null when the row has no component on screen or the component is of another type; callers
    // assert on it first.
    QLEditComponent* row (juce::ListBox& list, int index)
    {
        return dynamic_cast<QLEditComponent*> (list.getComponentForRowNumber (index));
    }

    // Looks the component up by index on each call, because a commit can sort the rows. A failing
    // ASSERT leaves this helper but not the calling test.
    void rename (juce::ListBox& list, int index, const juce::String& name)
    {
        auto* component = row (list, index);
        ASSERT_NE (nullptr, component);
        component->showEditor();
        ASSERT_NE (nullptr, component->getRenameEditor());
        component->getRenameEditor()->setText (name, false);
        component->commitEdit();
    }

    QLRecordingAlertPresenter alerts;
    // Declared after the recorder it refers to and before the editor. Members go in reverse order,
    // so the editor is destroyed while alerts are still recorded and the tree still exists.
    QLScopedAlertPresenter scopedAlerts { alerts };
    juce::ValueTree tree { "metatags" };
    std::unique_ptr<QLMasterDetailEditor> editor;
    int changes = 0;
};

TEST (MetatagClipboard, LineEndingsDecideTheItems)
{
    struct Case { const char* text; juce::StringArray items; };
    // With a \n in the text, \n splits and a \r before it turns into a space: "a\r\nb\r\n" gives
    // "a ", "b " and an empty item after the last break. With \r alone, \r splits, except inside
    // quotes, which stay part of the item. Text without a line ending gives no items at all, not
    // one.
    const Case cases[] = {
        { "DOORS\nWIND", { "DOORS", "WIND" } },
        { "DOORS\r\nWIND", { "DOORS ", "WIND" } },
        { "DOORS\rWIND\r", { "DOORS", "WIND", "" } },
        { "a\rb\rc", { "a", "b", "c" } },
        { "a\r\nb\r\n", { "a ", "b ", "" } },
        { "\"A\rB\"\rC", { "\"A\rB\"", "C" } },
        { "DOORS WIND", {} },
        { "", {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.items, QLMetatagClipboard::itemsOf (c.text)) << juce::String (c.text).replace ("\r", "\\r").replace ("\n", "\\n");
}

TEST_F (MetatagEditorFixture, SelectingATagShowsItsEntriesAndPasteAppendsTheClipboardItems)
{
    EXPECT_EQ (2, editor->getTagList().getModel()->getNumRows());
    // Before a selection the entry list has no model; an empty tag, selected next, has a model
    // with zero rows.
    EXPECT_EQ (nullptr, editor->getEntryList().getModel());

    editor->getTagList().selectRow (1);
    ASSERT_NE (nullptr, editor->getEntryList().getModel());
    EXPECT_EQ (0, editor->getEntryList().getModel()->getNumRows());

    juce::SystemClipboard::copyTextToClipboard ("BIRDS\nRAIN");
    editor->pasteIntoSelectedField();
    EXPECT_EQ (juce::StringArray ({ "BIRDS", "RAIN" }), metatagEditorNames (tree.getChild (1)));
    EXPECT_EQ (0, alerts.count());
}

TEST_F (MetatagEditorFixture, PasteWithoutASelectionOrWithoutAListOnlyExplains)
{
    // The clipboard holds a valid list here, so the missing selection is the sole reason for the
    // refusal.
    juce::SystemClipboard::copyTextToClipboard ("BIRDS\nRAIN");
    editor->pasteIntoSelectedField();
    ASSERT_EQ (1, alerts.count());
    EXPECT_EQ ("No Selection", alerts.alerts()[0].title);
    EXPECT_EQ ("Select a field from the left side of the panel to paste items into.", alerts.alerts()[0].text);

    editor->getTagList().selectRow (1);
    // Now the reverse: a tag is selected, but one line yields no items. The recorder keeps the
    // first alert, so this one is at index 1.
    juce::SystemClipboard::copyTextToClipboard ("BIRDS");
    editor->pasteIntoSelectedField();
    ASSERT_EQ (2, alerts.count());
    EXPECT_EQ ("No Content", alerts.alerts()[1].title);
    EXPECT_EQ ("Your clipboard needs to have more than one item separated by carriage returns.", alerts.alerts()[1].text);
    EXPECT_EQ (0, tree.getChild (1).getNumChildren());
}

TEST_F (MetatagEditorFixture, ARenameSortsSiblingsByCharacterCodes)
{
    editor->getTagList().selectRow (0);
    rename (editor->getEntryList(), 0, "wood");   // DOORS -> wood

    // 'W' is 0x57 and 'w' is 0x77, so WIND comes before wood; a sort ignoring case would also have
    // this order, but MetatagNames below tells the two apart.
    EXPECT_EQ (juce::StringArray ({ "AIR", "FIRE", "WIND", "wood" }), metatagEditorNames (tree.getChild (0)));

    // Empty or unchanged names change nothing.
    rename (editor->getEntryList(), 0, "");
    // Row 1 is FIRE after the sort above, so this commits the name it already has.
    rename (editor->getEntryList(), 1, "FIRE");
    EXPECT_EQ (juce::StringArray ({ "AIR", "FIRE", "WIND", "wood" }), metatagEditorNames (tree.getChild (0)));
}

TEST_F (MetatagEditorFixture, EscapeOrAnEmptyReturnKeepsTheNameAndAClickOutsideCommits)
{
    editor->getTagList().selectRow (0);
    auto* component = row (editor->getEntryList(), 0);
    ASSERT_NE (nullptr, component);

    struct Case { const char* typed; int key; const char* name; };
    // The cases run in order on one component: the first two must leave DOORS in place for the
    // third, which renames it to BANGS.
    const Case cases[] = {
        { "GONE", juce::KeyPress::escapeKey, "DOORS" },
        { "", juce::KeyPress::returnKey, "DOORS" },
        { "BANGS", juce::KeyPress::returnKey, "BANGS" },
    };
    for (const auto& c : cases)
    {
        component->showEditor();
        ASSERT_TRUE (component->isRenaming());
        // The whole name is highlighted on opening, so typing replaces it.
        EXPECT_EQ (component->getRenameEditor()->getHighlightedRegion(), juce::Range<int> (0, component->getRenameEditor()->getTotalNumChars()));
        component->getRenameEditor()->setText (c.typed, false);
        component->getRenameEditor()->keyPressed (juce::KeyPress (c.key));
        // Waits, since the rename editor need not be gone when keyPressed returns.
        EXPECT_TRUE (qltest::waitUntil ([&] { return ! component->isRenaming(); })) << c.typed;
        EXPECT_TRUE (tree.getChild (0).getChildWithProperty ("name", c.name).isValid()) << c.typed;
        EXPECT_FALSE (c.typed == juce::String ("GONE") && tree.getChild (0).getChildWithProperty ("name", "GONE").isValid());
    }

    // What the modal manager calls for a click elsewhere.
    component->showEditor();
    auto* renameEditor = component->getRenameEditor();
    renameEditor->setText ("AWAY", false);
    renameEditor->inputAttemptWhenModal();
    EXPECT_FALSE (component->isRenaming());
    // Looked up by name and not by row, because the commit to BANGS has already re-sorted the
    // entries with AIR in front.
    EXPECT_TRUE (tree.getChild (0).getChildWithProperty ("name", "AWAY").isValid());
}

TEST (MetatagNames, CompareByCharacterCode)
{
    struct Case { const char* a; const char* b; int order; };
    // The result is exactly -1, 0 or 1. 'Z' is 90 and 'a' is 97, so "Zed" precedes "apple"; the
    // two UTF-8 bytes c3 a9 are one character, 233, which follows 'z' at 122. A prefix precedes
    // the longer name.
    const Case cases[] = {
        { "Zed", "apple", -1 }, { "apple", "Zed", 1 }, { "apple", "apple", 0 }, { "ab", "a", 1 }, { "", "a", -1 },
        { "\xc3\xa9", "z", 1 },
    };
    for (const auto& c : cases)
    {
        juce::ValueTree a ("entry"), b ("entry");
        a.setProperty ("name", juce::String::fromUTF8 (c.a), nullptr);
        b.setProperty ("name", juce::String::fromUTF8 (c.b), nullptr);
        EXPECT_EQ (c.order, compareMetatagNames (a, b)) << c.a << " " << c.b;
    }
}

TEST_F (MetatagEditorFixture, DeselectingEveryTagEmptiesTheEntryList)
{
    editor->getTagList().selectRow (0);
    ASSERT_NE (nullptr, editor->getEntryList().getModel());
    EXPECT_EQ (4, editor->getEntryList().getModel()->getNumRows());
    // Clearing the selection takes the model away again, instead of leaving one with no rows.
    editor->getTagList().deselectAllRows();
    EXPECT_EQ (nullptr, editor->getEntryList().getModel());
}

TEST_F (MetatagEditorFixture, TagsFromTheFieldListAreOnlyNewOnesAndStayUnsortedAtTheTop)
{
    // Library and Category are already in the tree and are left out of the menu. Item ids count
    // the remaining names from 1, so id 2 means Era and not Category.
    editor->setFieldNames ({ "Library", "Category", "Mood", "Era" });
    juce::StringArray offered;
    editor->showMenu = [&offered] (juce::PopupMenu& menu, std::function<void (int)> chosen)
    {
        for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
            offered.add (juce::String (items.getItem().itemID) + ":" + items.getItem().text);
        chosen (2);
    };

    editor->addTag();
    EXPECT_EQ (juce::StringArray ({ "1:Mood", "2:Era" }), offered);
    // The new tag goes in at index 0 and stays there, selected; a rename, by contrast, sorts the
    // siblings.
    EXPECT_EQ (juce::StringArray ({ "Era", "Category", "Library" }), metatagEditorNames (tree));
    EXPECT_EQ (0, editor->getTagList().getSelectedRow());

    // A dismissed menu adds nothing.
    editor->showMenu = [] (juce::PopupMenu&, std::function<void (int)> chosen) { chosen (0); };
    // JUCE reports a dismissed popup menu as result 0, which is why item ids start at 1.
    editor->addTag();
    EXPECT_EQ (3, tree.getNumChildren());
}

TEST_F (MetatagEditorFixture, WithoutFieldNamesPlusAddsAnUntitledTagBeingRenamed)
{
    editor->addTag();
    EXPECT_EQ ("Untitled", tree.getChild (0)["name"].toString());
    auto* component = row (editor->getTagList(), 0);
    ASSERT_NE (nullptr, component);
    EXPECT_TRUE (component->isRenaming());
    component->getRenameEditor()->setText ("Zone", false);
    component->commitEdit();
    // The tag was added on top as Untitled; committing the name sorts the tags and moves it from
    // first to last.
    EXPECT_EQ (juce::StringArray ({ "Category", "Library", "Zone" }), metatagEditorNames (tree));
}

TEST_F (MetatagEditorFixture, DeletingThreeSelectedEntriesRemovesExactlyThose)
{
    editor->getTagList().selectRow (0);
    auto& entries = editor->getEntryList();
    // Rows are picked out of order, and the false arguments add to the selection instead of
    // replacing it. Removing row 0 shifts old row 2 to row 1, so a deletion that ignored the shift
    // would take the wrong entries and not leave WIND.
    entries.selectRow (3);
    entries.selectRow (0, false, false);
    entries.selectRow (2, false, false);
    editor->deleteSelectedEntries();
    EXPECT_EQ (juce::StringArray ({ "WIND" }), metatagEditorNames (tree.getChild (0)));
}

TEST_F (MetatagEditorFixture, DeletingATagAsksFirst)
{
    editor->getTagList().selectRow (1);
    // The answer is a button index: 1 leaves the tree alone, 0 goes ahead with the deletion.
    alerts.setAnswer (1);   // Cancel
    editor->deleteSelectedTags();
    EXPECT_EQ (2, tree.getNumChildren());
    ASSERT_EQ (1, alerts.count());
    EXPECT_EQ ("Delete", alerts.alerts()[0].title);
    EXPECT_EQ ("Are you sure you want to delete this item", alerts.alerts()[0].text);

    alerts.setAnswer (0);
    editor->deleteSelectedTags();
    EXPECT_EQ (juce::StringArray ({ "Category" }), metatagEditorNames (tree));
    // The deleted tag was the selected one, so the entry list must let go of its model too.
    EXPECT_EQ (nullptr, editor->getEntryList().getModel());
}

TEST_F (MetatagEditorFixture, TenQuickRenamesCallOnChangeOnce)
{
    editor->getTagList().selectRow (0);
    // Delivers notifications still pending from the setup and the selection, so that they can't be
    // counted after the reset.
    ASSERT_TRUE (qltest::deliverPostedMessages());
    changes = 0;

    // Writes to the tree directly, bypassing the row editor, so the editor has to notice the
    // changes by listening.
    for (int i = 0; i < 10; ++i)
        tree.getChild (0).getChild (0).setProperty ("name", "NAME" + juce::String (i), nullptr);

    EXPECT_EQ (0, changes);
    ASSERT_TRUE (qltest::deliverPostedMessages());   // the renames are told asynchronously, together
    EXPECT_EQ (1, changes);
}

TEST_F (MetatagEditorFixture, TheRowMenuPastesIntoItsOwnList)
{
    // The model stands alone over the root tree, without an editor or list box, so the paste adds
    // tags.
    MetaTagModel model (tree, "tag", nullptr);
    model.showMenu = [] (juce::PopupMenu&, std::function<void (int)> chosen) { chosen (1); };
    juce::SystemClipboard::copyTextToClipboard ("Mood\nEra");

    // A mouse event needs a component to refer to; the right button is what makes the click open
    // the row menu.
    juce::Component dummy;
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::MouseEvent rightClick (source, {}, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier), 0.0f, 0.0f, 0.0f,
                                       0.0f, 0.0f, &dummy, &dummy, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false);
    model.listBoxItemClicked (0, rightClick);
    // Pasted items are appended in clipboard order and not sorted in.
    EXPECT_EQ (juce::StringArray ({ "Category", "Library", "Mood", "Era" }), metatagEditorNames (tree));

    // A single line is no list: the item is disabled and choosing it anyway pastes nothing.
    juce::SystemClipboard::copyTextToClipboard ("Mood");
    // Starts as true, so the check below fails if the menu is never shown.
    bool enabled = true;
    model.showMenu = [&enabled] (juce::PopupMenu& menu, std::function<void (int)> chosen)
    {
        juce::PopupMenu::MenuItemIterator items (menu);
        if (items.next())
            enabled = items.getItem().isEnabled && items.getItem().text == "Paste Items from Clipboard";
        chosen (1);
    };
    model.listBoxItemClicked (0, rightClick);
    EXPECT_FALSE (enabled);
    EXPECT_EQ (4, tree.getNumChildren());
}
