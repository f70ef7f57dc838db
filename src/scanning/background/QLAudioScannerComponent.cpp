/*
 * Shows a folder tree with tick boxes and sends the ticked paths to a callback. setTrees replaces
 * the tree, builds new items for it and ticks everything. From then on a change of "checked"
 * arrives in valueTreePropertyChanged, and applyTick carries it down to the sub-folders and up to
 * the ancestors, then enables the button if some path is ticked. The panel stops listening while
 * it writes ticks itself.
 */
#include "scanning/background/QLAudioScannerComponent.h"

#include "platform/flex/QLFlexNode.h"
#include "scanning/background/QLAudioScannerValueTree.h"
#include "scanning/background/ScanningFonts.h"
#include "widgets/layout/QLYogaLayout.h"

#include <boost/make_shared.hpp>

namespace
{
const juce::Identifier scanPanelChecked ("checked");
const juce::Identifier scanPanelName ("name");

void scanPanelTickBelow (juce::ValueTree node, bool checked)
{
    // Each child is a handle to a shared node, so setting it here changes the tree that is on
    // show.
    for (auto child : node)
    {
        child.setProperty (scanPanelChecked, checked, nullptr);
        scanPanelTickBelow (child, checked);
    }
}

// A top-level folder (its parent is the tree's root) is named by itself; below it, each level
// adds the separator and its name, so a path always starts at the top of the whole tree.
juce::String scanPanelPathOf (const juce::ValueTree& node)
{
    // With a root that holds Disk, which holds FX, the parent of Disk has no parent, so Disk gives
    // "Disk", and FX gives "Disk", the separator and "FX".
    const auto parent = node.getParent();

    if (! parent.getParent().isValid())
        return node[scanPanelName].toString();

    return scanPanelPathOf (parent) + juce::File::getSeparatorString() + node[scanPanelName].toString();
}

void scanPanelCollect (const juce::ValueTree& node, juce::StringArray& paths)
{
    // A ticked child ends the descent on its branch, because its path stands for everything below
    // it. The node passed in is not tested itself.
    for (const auto& child : node)
    {
        if ((bool) child[scanPanelChecked])
            paths.add (scanPanelPathOf (child));
        else
            scanPanelCollect (child, paths);
    }
}

void scanPanelOpenAll (juce::TreeViewItem& item)
{
    // Opened before its sub-items are counted, since a JUCE item may add them only when it opens.
    item.setOpen (true);

    for (int i = 0; i < item.getNumSubItems(); ++i)
        scanPanelOpenAll (*item.getSubItem (i));
}

QLFlexNode* scanPanelNode (float width, float height, juce::Component* component = nullptr)
{
    // A NaN size stays unset and leaves that dimension to the layout. The caller owns the node
    // until it is inserted under another.
    auto* node = QLFlexNode::create();
    if (! std::isnan (width))
        node->setWidth (width);
    if (! std::isnan (height))
        node->setHeight (height);
    node->setContext (component);
    return node;
}
}

void QLAudioScannerComponent::FreeLayout::operator() (QLFlexNode* node) const
{
    QLFlexNode::freeRecursive (node);
}

QLAudioScannerComponent::QLAudioScannerComponent()
{
    treeView.setDefaultOpenness (true);
    addAndMakeVisible (treeView);

    syncButton.setTooltip ("Syncs the selected changes to the database");
    syncButton.setEnabled (false);
    syncButton.addListener (this);
    addAndMakeVisible (syncButton);

    const float undefined = QLFlexNode::undefined;
    layout.reset (scanPanelNode (undefined, undefined));
    layout->setFlexDirection (QLFlexNode::Direction::Column);
    layout->setFlexGrow (1.0f);

    auto* row = scanPanelNode (undefined, undefined);
    row->setFlexDirection (QLFlexNode::Direction::Row);
    row->setFlexGrow (1.0f);

    auto* column = scanPanelNode (undefined, undefined);
    column->setFlexDirection (QLFlexNode::Direction::Column);
    column->setFlexGrow (1.0f);

    auto* tree = scanPanelNode (undefined, undefined, &treeView);
    tree->setFlexGrow (1.0f);

    auto* button = scanPanelNode (150.0f, 20.0f, &syncButton);
    button->setMargin (QLFlexNode::Edge::Horizontal, 10.0f);
    button->setAlignSelf (QLFlexNode::Align::FlexEnd);

    column->insertChild (tree, 0);
    column->insertChild (button, 1);
    row->insertChild (column, 0);
    // The 30 at the top and the 25 at the bottom are fixed, and the tree takes what the button
    // leaves: at a height of 400 it gets 400 - 30 - 25 - 20 = 325.
    layout->insertChild (scanPanelNode (undefined, 30.0f), 0);
    layout->insertChild (row, 1);
    layout->insertChild (scanPanelNode (undefined, 25.0f), 2);

    // Last, because a new size calls resized, which needs the finished layout.
    setSize (800, 400);
}

QLAudioScannerComponent::~QLAudioScannerComponent()
{
    folderTree.removeListener (this);
    // The view does not own its root item, and rootItem is destroyed before treeView, so it is
    // detached first.
    treeView.setRootItem (nullptr);
}

void QLAudioScannerComponent::setTrees (const juce::ValueTree& updated, const juce::ValueTree& shown)
{
    // Listeners stay with the handle when it is assigned another tree, so without this the ticks
    // set below would call back.
    folderTree.removeListener (this);
    treeView.setRootItem (nullptr);

    updatedTree = updated;
    folderTree = shown;
    rootItem = std::make_unique<QLAudioScannerValueTree> (folderTree, &undoManager);
    treeView.setRootItem (rootItem.get());
    scanPanelOpenAll (*rootItem);

    if (folderTree.isValid())
    {
        // Fresh results start with everything ticked.
        folderTree.setProperty (scanPanelChecked, true, nullptr);
        applyTick (folderTree);
    }
    else
    {
        syncButton.setEnabled (false);
    }

    folderTree.addListener (this);
}

void QLAudioScannerComponent::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property)
{
    if (property != scanPanelChecked)
        return;

    // The changes below would come back here one by one.
    folderTree.removeListener (this);
    applyTick (node);
    folderTree.addListener (this);
}

void QLAudioScannerComponent::applyTick (juce::ValueTree node)
{
    const bool checked = node[scanPanelChecked];
    scanPanelTickBelow (node, checked);

    if (node != folderTree || folderTree.getParent().isValid())
    {
        // Every ancestor up to the top of the whole tree is ticked exactly while all its
        // children agree with this tick.
        for (auto ancestor = node.getParent(); ancestor.isValid(); ancestor = ancestor.getParent())
        {
            bool all = true;

            for (const auto& child : ancestor)
                all = all && (bool) child[scanPanelChecked] == checked;

            // Unticking clears every ancestor, while ticking sets one only if its other children
            // are ticked too: with true, false, false, ticking the second child still leaves the
            // parent false. The loop must go upwards, as each level reads the value just set below
            // it.
            ancestor.setProperty (scanPanelChecked, all ? checked : false, nullptr);
        }
    }

    syncButton.setEnabled (! getTickedPaths().isEmpty());
}

juce::StringArray QLAudioScannerComponent::getTickedPaths() const
{
    juce::StringArray paths;

    if (! folderTree.isValid())
        return paths;

    // The shown top folder ticked stands for itself, like any ticked parent: it may hold files
    // of its own, which the paths of its sub-folders would miss. Only the root of the whole tree,
    // which is no folder, is represented by its children.
    if ((bool) folderTree[scanPanelChecked] && folderTree.getParent().isValid())
        paths.add (scanPanelPathOf (folderTree));
    else
        scanPanelCollect (folderTree, paths);

    return paths;
}

void QLAudioScannerComponent::buttonClicked (juce::Button* button)
{
    if (button != &syncButton)
        return;

    auto paths = boost::make_shared<juce::StringArray> (getTickedPaths());

    if (! paths->isEmpty() && ! syncCallback.empty())
        syncCallback (paths);
}

void QLAudioScannerComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1e1e1e));
    g.setColour (juce::Colour (0xff5b5b5e));
    // As high as the top spacer in the layout, so the two must change together.
    g.fillRect (0, 0, getWidth(), 30);
    g.setColour (juce::Colour (0xffe8e8e8));
    g.setFont (scanningInterfaceFont (15.0f));
    g.drawText ("UPDATED ITEMS", juce::Rectangle<int> (0, 0, getWidth(), 36), juce::Justification::centred, false);
}

void QLAudioScannerComponent::resized()
{
    layout->calculateLayout ((float) getWidth(), (float) getHeight());
    yogaApplyLayout (layout.get(), 0, 0, false);
}
