/*
 * Shows a spot list as a JUCE tree view and acts on the rows the user has selected. Setting a root
 * makes the view listen to that root's ValueTree; nodes added, removed or reordered there lead to
 * one later rebuild of all the rows, which carries the open folders over. The transferred flag and
 * the transfer run both start from the trees of the selected rows. The free functions at the end
 * store the flag and build a menu from a tree.
 */
#include "spotting/services/QLTreeView.h"

#include "spotting/services/QLDBTreeItem.h"
#include "spotting/services/QLSpotManager.h"
#include "spotting/services/QLTreeBase.h"

QLTreeView::QLTreeView() = default;

QLTreeView::~QLTreeView()
{
    // The view must let go of the row item here, because members are destroyed before the TreeView
    // base, which would otherwise still point at it.
    shownTree.removeListener (this);
    setRootItem (nullptr);
}

void QLTreeView::setSpotRoot (std::shared_ptr<QLTreeBase> root)
{
    // Listeners belong to the ValueTree object, not to the data it refers to, so this one is taken
    // off before shownTree is pointed elsewhere.
    shownTree.removeListener (this);
    spotRoot = std::move (root);
    shownTree = spotRoot != nullptr ? spotRoot->getNode() : juce::ValueTree();
    shownTree.addListener (this);
    rebuildRows();
}

void QLTreeView::rebuildRows()
{
    std::unique_ptr<juce::XmlElement> openness;
    // Which folders are open is known only to the existing rows, so it is read before they are
    // deleted.
    if (rootItem != nullptr)
        openness = getOpennessState (true);

    setRootItem (nullptr);
    rootItem.reset();

    if (spotRoot == nullptr)
        return;

    auto item = std::make_unique<QLDBTreeItem> (spotRoot, rowState);
    rootItem = std::move (item);
    setRootItem (rootItem.get());
    setRootItemVisible (false);
    // The root row is hidden, and its children are shown only while it is open.
    rootItem->setOpen (true);

    if (openness != nullptr)
        restoreOpennessState (*openness, true);
}

void QLTreeView::handleAsyncUpdate()
{
    rebuildRows();
    repaint();
}

juce::Array<juce::ValueTree> QLTreeView::getSelectedTrees() const
{
    juce::Array<juce::ValueTree> trees;

    for (int i = 0; i < getNumSelectedItems(); ++i)
        if (auto* row = dynamic_cast<QLDBTreeItem*> (getSelectedItem (i)))
            trees.add (row->getTree());

    return trees;
}

void QLTreeView::setSelectionTransferred (bool transferred)
{
    for (auto tree : getSelectedTrees())
    {
        if (! tree.hasType ("i"))
            continue;

        QLSpotItem item (tree);
        setTransferredFlagAction (transferred, item);
    }

    repaint();
}

int QLTreeView::getSelectionTransferredState() const
{
    bool any = false, all = true;

    for (const auto& tree : getSelectedTrees())
    {
        if (! tree.hasType ("i"))
            continue;

        const bool flag = (bool) tree.getProperty ("flag", false);
        any = any || flag;
        all = all && flag;
    }

    // Flags true and false give 2; with no item selected, any stays false and the result is 0,
    // although all is still true.
    return ! any ? 0 : (all ? 1 : 2);
}

void QLTreeView::selectionDidChange()
{
    if (transferredStateChanged)
        transferredStateChanged (getSelectionTransferredState());
    if (selectionChanged)
        selectionChanged();
}

QLTreeView::TransferRunner& QLTreeView::transferRunner()
{
    static TransferRunner runner;
    return runner;
}

bool QLTreeView::transferAndSpotSelection()
{
    auto& runner = transferRunner();
    return runner != nullptr && runner (*this, getSelectedTrees());
}

void QLTreeView::mouseDown (const juce::MouseEvent& e)
{
    // A disabled view (or one inside a disabled panel) keeps its selection.
    for (juce::Component* level = this; level != nullptr; level = level->getParentComponent())
        if (! level->isEnabled())
            return;

    juce::TreeView::mouseDown (e);
    clearSelectedItems();
}

//==============================================================================
void setTransferredFlagAction (bool value, QLTreeBase& item)
{
    item.setTransferredFlag (value);

    if (auto* manager = QLSpotManager::getInstanceWithoutCreating())
        manager->setTransferred (item.getNode());
}

juce::PopupMenu buildSpotTreeMenu (const juce::ValueTree& tree, int& counter, std::map<int, int>& idToRecId)
{
    juce::PopupMenu menu;

    for (const auto& child : tree)
    {
        // With the counter at 0, a folder with two plain children gives them 1 and 2 and takes 3
        // itself.
        auto childMenu = buildSpotTreeMenu (child, counter, idToRecId);
        ++counter;
        idToRecId[counter] = (int) child.getProperty ("recid", 0);

        if (childMenu.getNumItems() > 0)
            menu.addSubMenu (child["title"].toString(), childMenu, true, nullptr, false, counter);
        else
            menu.addItem (counter, child["title"].toString(), true, false);
    }

    return menu;
}
