/*
 * Drives a QLGenericTreeItem from its ValueTree and checks how the list of sub-items reacts. The
 * items exist while the parent is open and are rebuilt when a direct child is added, moved or
 * removed; the test changes only nodes and openness, then reads the items back by name.
 */
#include "QLTestSupport.h"

#include "sampler/pages/treeitems/QLGenericTreeItem.h"

namespace
{
class NodeItem : public QLGenericTreeItem<NodeItem>
{
public:
    NodeItem (const juce::ValueTree& node, juce::UndoManager* undo) : QLGenericTreeItem<NodeItem> (node, undo) {}
};

// The cast is used without a check, so every sub-item has to be a NodeItem, which is why the class
// passes itself to its base.
juce::StringArray subItemNames (juce::TreeViewItem& item)
{
    juce::StringArray names;
    for (int i = 0; i < item.getNumSubItems(); ++i)
        names.add (dynamic_cast<NodeItem*> (item.getSubItem (i))->getNode()["name"].toString());
    return names;
}
}

TEST (QLGenericTreeItem, SubItemsFollowTheChildrenOfItsNode)
{
    juce::ValueTree root ("1", { { "name", "root" }, { "recid", 0 } });
    for (auto* name : { "a", "b" })
        root.appendChild (juce::ValueTree ("0", { { "name", name } }), nullptr);

    juce::UndoManager undo;
    NodeItem item (root, &undo);
    // The recid comes first, then the type and the name: "0" + "1" + "root".
    EXPECT_EQ (item.getUniqueName(), "01root");
    EXPECT_TRUE (item.mightContainSubItems());
    EXPECT_EQ (item.getNumSubItems(), 0);   // made when it opens

    item.setOpen (true);
    EXPECT_EQ (subItemNames (item), juce::StringArray ({ "a", "b" }));
    EXPECT_EQ (dynamic_cast<NodeItem*> (item.getSubItem (0))->getUndoManager(), &undo);

    item.setOpen (false);
    EXPECT_EQ (item.getNumSubItems(), 0);   // dropped while closed
    // Adding a child to the closed item opens it again, so the new list can be read without
    // calling setOpen.
    root.addChild (juce::ValueTree ("0", { { "name", "c" } }), 0, nullptr);
    EXPECT_TRUE (item.isOpen());
    EXPECT_EQ (subItemNames (item), juce::StringArray ({ "c", "a", "b" }));

    root.moveChild (0, 2, nullptr);
    EXPECT_EQ (subItemNames (item), juce::StringArray ({ "a", "b", "c" }));
    root.removeChild (1, nullptr);
    EXPECT_EQ (subItemNames (item), juce::StringArray ({ "a", "c" }));

    // A change further down belongs to the sub-item: the root keeps its items.
    auto* first = item.getSubItem (0);
    root.getChild (0).appendChild (juce::ValueTree ("0"), nullptr);
    EXPECT_EQ (item.getSubItem (0), first);
    EXPECT_EQ (first->getNumSubItems(), 1);   // rebuilt, and opened, by the sub-item itself
    EXPECT_EQ (first->getSubItem (0)->getUniqueName(), "0");   // no recid or name: the type
}
