/*
 * Checks the rows of the preset tree and the tag tree without the panel around them. The fixture
 * builds a small library in memory, puts it in a TreeView and gives the command manager to the
 * root item alone, so the rows below must find it through their parents. Tests then call the
 * items' handlers directly and read the result from the command counts, the value tree or the
 * components the items create. Tests of the tag tree build their own view and detach its root
 * before leaving, because a TreeView does not own its root item.
 */
#include "PresetBrowserTestSupport.h"
#include "../../SamplerWidgetTestSupport.h"

#include "sampler/pages/presetrows/QLSamplerPresetItemComponent.h"
#include "sampler/pages/presetrows/QLSamplerPresetTag.h"
#include "sampler/pages/presetrows/QLTagItemComponent.h"

namespace
{
using namespace qlpresettest;

// The library holds the folder Drums with kit.fe88 inside it, and the preset lone.ferrite beside
// it. The root item is declared last and so destroyed first, which is why the destructor has to
// take it out of the view beforehand.
struct PresetItemsFixture : ::testing::Test
{
    BrowserCommands commands;
    juce::UndoManager undo;
    juce::ValueTree library { "1" };
    juce::TreeView tree;
    std::unique_ptr<QLSamplerPresetTreeViewItem> root;

    PresetItemsFixture()
    {
        // The root alone carries a path. The rows below have just a name, and their path is put
        // together from it: "/lib", "Drums" and "kit.fe88" give "/lib/Drums/kit.fe88".
        library.setProperty ("path", "/lib", nullptr);
        library.setProperty ("name", "lib", nullptr);
        auto drums = presetNode ("1", "Drums");
        drums.appendChild (presetNode ("0", "kit.fe88"), nullptr);
        library.appendChild (drums, nullptr);
        auto lone = presetNode ("0", "lone.ferrite");
        lone.setProperty ("tags", juce::JSON::parse ("{\"Category\": \"BELLS\"}"), nullptr);
        library.appendChild (lone, nullptr);

        root = std::make_unique<QLSamplerPresetTreeViewItem> (library, &undo);
        root->commandManager = &commands.manager;
        tree.setRootItemVisible (false);
        tree.setRootItem (root.get());
        root->setOpen (true);
        tree.setSize (400, 300);
    }
    ~PresetItemsFixture() override  { tree.setRootItem (nullptr); }

    // The cast is dereferenced unchecked, so the index must be that of an existing row: 0 is Drums
    // and 1 is lone.ferrite until a test inserts a node.
    QLSamplerPresetTreeViewItem& item (int index)  { return *dynamic_cast<QLSamplerPresetTreeViewItem*> (root->getSubItem (index)); }
    juce::MouseEvent click()  { return qlsamplertest::mouseAt (tree, { 10.0f, 5.0f }); }
};

TEST_F (PresetItemsFixture, DoubleClickingAPresetLoadsItOnceAndAFolderNeither)
{
    auto& drums = item (0);
    drums.itemDoubleClicked (click());
    // A double click leaves the folder closed and runs no load command.
    EXPECT_FALSE (drums.isOpen());
    EXPECT_EQ (commands.runs[16384], 0);

    item (1).itemDoubleClicked (click());
    EXPECT_EQ (commands.runs[16384], 1);

    // A sub-item without a manager of its own uses its parent's.
    drums.setOpen (true);
    dynamic_cast<QLSamplerPresetTreeViewItem*> (drums.getSubItem (0))->itemDoubleClicked (click());
    EXPECT_EQ (commands.runs[16384], 2);
    EXPECT_EQ (dynamic_cast<QLSamplerPresetTreeViewItem*> (drums.getSubItem (0))->getPath(), "/lib/Drums/kit.fe88");

    // With the root's manager gone the row has none to fall back on, so the double click is
    // ignored and the count stays at 2.
    root->commandManager = nullptr;
    item (1).itemDoubleClicked (click());
    EXPECT_EQ (commands.runs[16384], 2);
}

TEST_F (PresetItemsFixture, TheRowMenuOfAFolderDeletesItThroughTheDeleteCommand)
{
    std::vector<MenuRow> rows;
    collectMenu (item (0).createItemMenu(), rows);
    ASSERT_EQ (rows.size(), 1u);
    EXPECT_EQ (rows[0].id, 1);
    EXPECT_EQ (rows[0].text, "Delete Drums");

    // 0 is the result a JUCE menu gives when it is dismissed without a choice, so it must not
    // delete anything.
    item (0).itemMenuChosen (0);
    EXPECT_EQ (commands.runs[16398], 0);
    item (0).itemMenuChosen (1);
    EXPECT_EQ (commands.runs[16398], 1);
}

TEST_F (PresetItemsFixture, ARightClickOnATagLeavesTheMenuToTheTag)
{
    QLSamplerPresetTag tag (item (1).getNode(), "Category", "BELLS");
    // The event starts on the tag component, so the row opens no menu of its own. The same click
    // starting on the tree does open one, which the second check proves by finding a menu to
    // close.
    item (1).itemClicked (qlsamplertest::mouseAt (tag, { 3.0f, 3.0f }, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
    EXPECT_FALSE (qltest::closePopupMenus());
    item (1).itemClicked (qlsamplertest::mouseAt (tree, { 10.0f, 5.0f }, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
    EXPECT_TRUE (qltest::closePopupMenus());
}

TEST_F (PresetItemsFixture, UniqueNamesRowHeightsAndOpennessAcrossRebuilds)
{
    // The unique name is the node type followed by the name, "0" and "lone.ferrite" here, so a
    // folder and a preset that share a name still differ. The tree matches rows by it when
    // openness is restored.
    EXPECT_EQ (item (1).getUniqueName(), "0lone.ferrite");
    EXPECT_EQ (item (0).getUniqueName(), "1Drums");
    EXPECT_EQ (item (1).getItemHeight(), 18);

    item (0).setOpen (true);
    // Inserting at index 0 moves Drums from 0 to 1. Its open state has to follow the name and not
    // the position, or the new preset's row would take it over.
    library.addChild (presetNode ("0", "added.fe88"), 0, nullptr);
    ASSERT_EQ (root->getNumSubItems(), 3);
    EXPECT_TRUE (item (1).isOpen());
    EXPECT_EQ (item (1).getNode()["name"].toString(), "Drums");

    juce::ValueTree tags ("tagpresets");
    auto family = juce::ValueTree ("tag").setProperty ("name", "Category", nullptr);
    family.appendChild (juce::ValueTree ("tag").setProperty ("name", "AIRCRAFT", nullptr), nullptr);
    tags.appendChild (family, nullptr);
    juce::TreeView tagView;
    QLTagEditorValueTreeItem tagRoot (tags, &undo);
    tagView.setRootItem (&tagRoot);
    tagRoot.setOpen (true);
    tagRoot.getSubItem (0)->setOpen (true);
    EXPECT_EQ (tagRoot.getSubItem (0)->getSubItem (0)->getUniqueName(), "tagAIRCRAFT");
    EXPECT_EQ (tagRoot.getSubItem (0)->getItemHeight(), 15);
    // A new family makes the tag tree rebuild its rows as well, and the first family must still be
    // open afterwards.
    tags.appendChild (juce::ValueTree ("tag").setProperty ("name", "Mood", nullptr), nullptr);
    EXPECT_EQ (tagRoot.getNumSubItems(), 2);
    EXPECT_TRUE (tagRoot.getSubItem (0)->isOpen());
    // The tag root was declared after the view and is destroyed before it, so the view has to let
    // go of it here.
    tagView.setRootItem (nullptr);
}

TEST_F (PresetItemsFixture, PresetFilesDroppedOnAFolderAreAcceptedAndChangeNothing)
{
    qltest::TempFolder folder;
    // The upper-case extension checks that the match ignores case.
    const auto patch = folder.child ("kit.FE88");
    const auto plugin = folder.child ("rack.vstpreset");
    patch.replaceWithText ("patch");
    plugin.replaceWithText ("plugin");
    const juce::StringArray files { plugin.getFullPathName(), patch.getFullPathName() };

    // One preset file in the drag is enough for a folder to accept it, even next to a file of
    // another kind. The other file alone is refused, and a preset row refuses both together.
    EXPECT_TRUE (item (0).isInterestedInFileDrag (files));
    EXPECT_FALSE (item (0).isInterestedInFileDrag ({ plugin.getFullPathName() }));
    EXPECT_FALSE (item (1).isInterestedInFileDrag (files));

    // The whole library is compared as XML text, so a change to any node or property would show.
    const auto before = library.toXmlString();
    qltest::LogCapture log;
    item (0).filesDropped (files, 0);
    EXPECT_EQ (library.toXmlString(), before);
    EXPECT_EQ (patch.loadFileAsString(), "patch");
    EXPECT_EQ (plugin.loadFileAsString(), "plugin");
    EXPECT_TRUE (item (0).getDragSourceDescription().isVoid());
}

TEST_F (PresetItemsFixture, APresetRowShowsItsNameAndTagsInTheRootsColumns)
{
    juce::ValueTree columns ("preset_columns");
    columns.appendChild (juce::ValueTree ("item").setProperty ("name", "Name", nullptr).setProperty ("width", 400, nullptr), nullptr);
    columns.appendChild (juce::ValueTree ("item").setProperty ("name", "Category", nullptr).setProperty ("width", 100, nullptr), nullptr);
    // The layout is set on the root and not on the row, so item 1 has to take its columns from
    // there.
    root->columnLayout = columns;

    auto component = item (1).createItemComponent();
    auto* row = dynamic_cast<QLSamplerPresetItemComponent*> (component.get());
    ASSERT_NE (row, nullptr);
    // The Name column shows the file name without its extension, and the Category column shows the
    // value stored under that key in the node's tags.
    EXPECT_EQ (row->getColumnTexts().joinIntoString ("|"), "lone|BELLS");
    EXPECT_EQ (row->getColumnWidths(), (juce::Array<int> { 400, 100 }));
}

TEST_F (PresetItemsFixture, ATagAppliesItsFamilyAndPathOnlyWhileAPresetCanTakeIt)
{
    juce::ValueTree tags ("tagpresets");
    auto family = juce::ValueTree ("tag").setProperty ("name", "Category", nullptr).setProperty ("readOnly", 1, nullptr);
    auto aircraft = juce::ValueTree ("tag").setProperty ("name", "AIRCRAFT", nullptr);
    aircraft.appendChild (juce::ValueTree ("tag").setProperty ("name", "JETS", nullptr), nullptr);
    family.appendChild (aircraft, nullptr);
    tags.appendChild (family, nullptr);

    juce::TreeView tagView;
    QLTagEditorValueTreeItem tagRoot (tags, &undo);
    bool allowed = false;
    std::vector<juce::var> applied;
    // The callback reads the flag by reference, so changing it later takes effect on the component
    // that already exists.
    tagRoot.canApply = [&] { return allowed; };
    tagRoot.applyTags = [&] (const juce::var& edit) { applied.push_back (edit); };
    tagView.setRootItem (&tagRoot);
    tagRoot.setOpen (true);
    tagRoot.getSubItem (0)->setOpen (true);
    tagRoot.getSubItem (0)->getSubItem (0)->setOpen (true);
    // The levels are opened from the top down to reach the third one: family Category, tag
    // AIRCRAFT, tag JETS.
    auto* jetsItem = tagRoot.getSubItem (0)->getSubItem (0)->getSubItem (0);

    auto component = jetsItem->createItemComponent();
    auto* jets = dynamic_cast<QLTagItemComponent*> (component.get());
    ASSERT_NE (jets, nullptr);
    // The edit is an object with the family as its key and the tag's path below that family as its
    // value, the levels joined by ">".
    EXPECT_EQ (juce::JSON::toString (jets->getTagEdit(), true), "{\"Category\": \"AIRCRAFT>JETS\"}");

    EXPECT_EQ (jets->createMenu().getNumItems(), 0);
    // The choice is guarded as well as the menu: while applying is refused, an id passed in
    // directly has no effect either.
    jets->menuItemChosen (1);
    EXPECT_TRUE (applied.empty());

    allowed = true;
    std::vector<MenuRow> rows;
    collectMenu (jets->createMenu(), rows);
    ASSERT_EQ (rows.size(), 1u);
    EXPECT_EQ (rows[0].text, "Assign the tag 'JETS' to the Ferrite preset/patch");
    jets->menuItemChosen (1);
    ASSERT_EQ (applied.size(), 1u);
    EXPECT_EQ (applied[0]["Category"].toString(), "AIRCRAFT>JETS");

    // A family row names no tag.
    auto familyComponent = tagRoot.getSubItem (0)->createItemComponent();
    EXPECT_TRUE (dynamic_cast<QLTagItemComponent*> (familyComponent.get())->getTagEdit().isVoid());
    tagView.setRootItem (nullptr);
}
}
