#pragma once

#include "QLJuce.h"
#include "sampler/pages/treeitems/QLTreeItemMoves.h"

/**
    A tree-view item bound to one ValueTree node, whose sub-items are items of the same kind
    bound to the node's children: they are made when the item opens and made again, with the
    item opened, whenever children of its node are added, removed or reordered. A property
    change of the node repaints the row. `ItemType` derives from this template and is made from
    (node, undo manager). The item listens to its own node only for as long as it exists; the
    tree view that shows it owns it. Message thread only.
*/
template <typename ItemType>
class QLGenericTreeItem : public juce::TreeViewItem, protected juce::ValueTree::Listener
{
public:
    QLGenericTreeItem (const juce::ValueTree& boundNode, juce::UndoManager* undo)
        : node (boundNode), undoManager (undo)
    {
        node.addListener (this);
    }

    ~QLGenericTreeItem() override
    {
        node.removeListener (this);
    }

    const juce::ValueTree& getNode() const noexcept  { return node; }
    juce::UndoManager* getUndoManager() const noexcept  { return undoManager; }

    bool mightContainSubItems() override  { return node.getNumChildren() > 0; }

    /** As wide as the tree, 20 pixels high, unless an item type says otherwise. */
    int getItemWidth() const override   { return -1; }
    int getItemHeight() const override  { return 20; }

    /** Moves the nodes of the view's selected items of this type, in selection order, under this
        item's node at the index, through the item's undo manager. */
    void itemDropped (const juce::DragAndDropTarget::SourceDetails&, int insertIndex) override
    {
        auto* view = getOwnerView();
        if (view == nullptr)
            return;

        juce::Array<juce::ValueTree> trees;
        for (int i = 0; i < view->getNumSelectedItems(); ++i)
            if (auto* item = dynamic_cast<ItemType*> (view->getSelectedItem (i)))
                trees.add (item->getNode());
        moveSelectedTreeItems (*view, trees, node, insertIndex, undoManager);
    }

    /** The node's "recid", type and "name", run together: what the tree view's openness state
        is stored under. */
    juce::String getUniqueName() const override
    {
        return node.getProperty ("recid").toString() + node.getType().toString() + node.getProperty ("name").toString();
    }

    /** Sub-items exist only while the item is open: made on opening, dropped on closing. */
    void itemOpennessChanged (bool isNowOpen) override
    {
        if (! isNowOpen)
            clearSubItems();
        else if (getNumSubItems() == 0)
            buildSubItems();
    }

    /** Makes the sub-items again from the node's children, keeping their openness, and opens
        the item. */
    void rebuildSubItems()
    {
        {
            const juce::TreeViewItem::OpennessRestorer keepOpenness (*this);
            clearSubItems();
            buildSubItems();
        }
        treeHasChanged();
        setOpen (true);
    }

protected:
    void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier&) override
    {
        if (changed == node)
            repaintItem();
    }

    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree&) override           { childrenChanged (parent); }
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree&, int) override    { childrenChanged (parent); }
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int, int) override            { childrenChanged (parent); }

    juce::ValueTree node;

private:
    void childrenChanged (juce::ValueTree& parent)
    {
        // A listener hears the whole subtree; deeper changes are the sub-items' own.
        if (parent == node)
            rebuildSubItems();
    }

    void buildSubItems()
    {
        for (const auto& child : node)
            addSubItem (new ItemType (child, undoManager));
    }

    juce::UndoManager* undoManager = nullptr;

    JUCE_DECLARE_NON_COPYABLE (QLGenericTreeItem)
};
