/*
 * Builds a real TreeView over a four-node value tree and checks what a drop does to the nodes, the
 * undo history, the openness and the selection. A test selects items by name, drops them through
 * itemDropped and compares the order of the names in the tree. Items may be rebuilt by a move, so
 * they are looked up by name again instead of being kept.
 */
#include "QLTestSupport.h"

#include "sampler/pages/treeitems/QLGenericTreeItem.h"

namespace
{
class MoveItem : public QLGenericTreeItem<MoveItem>
{
public:
    MoveItem (const juce::ValueTree& node, juce::UndoManager* undo) : QLGenericTreeItem<MoveItem> (node, undo) {}
};

juce::String names (const juce::ValueTree& parent)
{
    juce::StringArray list;
    for (const auto& child : parent)
        list.add (child["name"].toString());
    return list.joinIntoString (" ");
}

struct TreeMoveFixture : ::testing::Test
{
    TreeMoveFixture()
    {
        for (auto* name : { "A", "B", "C", "D" })
            root.appendChild (juce::ValueTree ("node", { { "name", name } }), nullptr);
        root.getChild (2).appendChild (juce::ValueTree ("node", { { "name", "C1" } }), nullptr);
        view.setSize (200, 200);
        view.setRootItem (new MoveItem (root, &undo));
        view.setMultiSelectEnabled (true);
        view.getRootItem()->setOpen (true);
    }
    // A TreeView does not own its root item, so the item made with new in the constructor has to
    // be deleted here, while the view, the undo manager and the tree still exist.
    ~TreeMoveFixture() override  { view.deleteRootItem(); }

    // Searches depth first and gives null when nothing matches. A closed item has no sub-items, so
    // C1 is found only while C is open.
    juce::TreeViewItem* item (const juce::String& name)
    {
        std::function<juce::TreeViewItem* (juce::TreeViewItem*)> find = [&] (juce::TreeViewItem* at) -> juce::TreeViewItem*
        {
            for (int i = 0; i < at->getNumSubItems(); ++i)
            {
                auto* sub = at->getSubItem (i);
                if (dynamic_cast<MoveItem*> (sub)->getNode()["name"].toString() == name)
                    return sub;
                if (auto* deeper = find (sub))
                    return deeper;
            }
            return nullptr;
        };
        return find (view.getRootItem());
    }

    void select (std::initializer_list<const char*> selected)
    {
        view.clearSelectedItems();
        // The false keeps the earlier items selected. The name has to belong to an item that
        // currently exists.
        for (auto* name : selected)
            item (name)->setSelected (true, false);
    }

    void drop (juce::TreeViewItem* target, int index)
    {
        juce::DragAndDropTarget::SourceDetails details ({}, &view, {});
        target->itemDropped (details, index);
    }

    juce::ValueTree root { "root", { { "name", "root" } } };
    juce::UndoManager undo;
    juce::TreeView view;
};

TEST_F (TreeMoveFixture, ItemsAreTheTreesWidthAndTwentyPixelsHigh)
{
    EXPECT_EQ (view.getRootItem()->getItemWidth(), -1);
    EXPECT_EQ (view.getRootItem()->getItemHeight(), 20);
}

TEST_F (TreeMoveFixture, DroppingMovesTheSelectedNodesAndUndoRestoresThem)
{
    select ({ "A", "B" });
    drop (view.getRootItem(), 3);
    // Index 3 is the gap between C and D, counted before anything moves. Taking out A and B makes
    // it index 1, so they land after C in their old order.
    EXPECT_EQ (names (root), "C A B D");

    undo.undo();   // one transaction: the whole drop
    EXPECT_EQ (names (root), "A B C D");

    select ({ "A", "B" });
    drop (view.getRootItem(), -1);
    // With -1 the nodes go to the end, and there they come out reversed, B before A.
    EXPECT_EQ (names (root), "C D B A");

    while (undo.canUndo())
        undo.undo();
    EXPECT_EQ (names (root), "A B C D");
}

TEST_F (TreeMoveFixture, ANodeDroppedUnderItsOwnDescendantStaysWhileTheOthersMove)
{
    item ("C")->setOpen (true);
    select ({ "C", "A" });
    drop (item ("C1"), 0);
    // C cannot move below its own child C1, so only A leaves the root. That puts C at index 1, and
    // its child C1 now holds A.
    EXPECT_EQ (names (root), "B C D");
    EXPECT_EQ (names (root.getChild (1).getChild (0)), "A");

    // A selected root (no parent) is skipped; an empty list moves nothing.
    juce::Array<juce::ValueTree> none;
    moveSelectedTreeItems (view, none, root, 0, &undo);
    moveSelectedTreeItems (view, { root }, root.getChild (0), 0, &undo);
    EXPECT_EQ (names (root), "B C D");
}

TEST_F (TreeMoveFixture, OpennessIsKeptButNotTheStoredSelection)
{
    item ("C")->setOpen (true);
    select ({ "A" });
    drop (view.getRootItem(), 4);
    EXPECT_EQ (names (root), "B C D A");
    ASSERT_NE (item ("C"), nullptr);
    EXPECT_TRUE (item ("C")->isOpen());
    EXPECT_NE (item ("C1"), nullptr);
    // The selection stored with the openness (A) is not put back.
    EXPECT_EQ (view.getNumSelectedItems(), 0);
}
}
