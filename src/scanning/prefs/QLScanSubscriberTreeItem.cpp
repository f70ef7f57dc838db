/*
 * Turns nodes of the subscription tree into tree view items and lets entries be reordered by
 * dragging. A drag carries just a fixed marker text; the item itself is looked up again from the
 * source tree view's selection, both while hovering and on the drop. The drop changes the
 * ValueTree through the undo manager and does not move any view item itself.
 */
#include "scanning/prefs/QLScanSubscriberTreeItem.h"

#include "scanning/prefs/QLScanSubscriberRowComponent.h"

namespace
{
const char* const subscriberDragKind = "scanSubscription";

// Gives null for a foreign drag, a source that is not a TreeView or a selection of another item
// type. It takes the first selected item, so a drag moves one entry even if several are selected.
QLScanSubscriberTreeItem* subscriberDraggedItem (const juce::DragAndDropTarget::SourceDetails& details)
{
    if (details.description != juce::var (subscriberDragKind))
        return nullptr;

    if (auto* tree = dynamic_cast<juce::TreeView*> (details.sourceComponent.get()))
        return dynamic_cast<QLScanSubscriberTreeItem*> (tree->getSelectedItem (0));

    return nullptr;
}
}

QLScanSubscriberTreeItem::QLScanSubscriberTreeItem (const juce::ValueTree& boundNode, juce::UndoManager* undoManager)
    : QLGenericTreeItem<QLScanSubscriberTreeItem> (boundNode, undoManager)
{
}

std::unique_ptr<juce::Component> QLScanSubscriberTreeItem::createItemComponent()
{
    if (node.hasType ("item"))
        return std::make_unique<QLScanSubscriberRowComponent> (node, getUndoManager());

    return nullptr;
}

void QLScanSubscriberTreeItem::paintItem (juce::Graphics& g, int width, int height)
{
    // An item that is in no view has no look-and-feel colour to ask for, hence the grey.
    if (isSelected())
        g.fillAll (getOwnerView() != nullptr ? getOwnerView()->findColour (juce::TreeView::selectedItemBackgroundColourId).withAlpha (0.35f)
                                             : juce::Colours::grey.withAlpha (0.35f));

    g.setColour (juce::Colour (0xffd3d3d3));
    g.drawText (node["name"].toString(), 25, 0, width - 25, height, juce::Justification::centredLeft, true);
}

juce::var QLScanSubscriberTreeItem::getDragSourceDescription()
{
    return subscriberDragKind;
}

bool QLScanSubscriberTreeItem::isInterestedInDragSource (const juce::DragAndDropTarget::SourceDetails& details)
{
    return subscriberDraggedItem (details) != nullptr;
}

void QLScanSubscriberTreeItem::itemDropped (const juce::DragAndDropTarget::SourceDetails& details, int insertIndex)
{
    auto* dragged = subscriberDraggedItem (details);

    if (dragged == nullptr || dragged == this)
        return;

    auto moved = dragged->getNode();

    // Only a reordering within this list: the entries of one "subscribe" tree.
    if (moved.getParent() != node)
        return;

    const int from = node.indexOf (moved);
    // insertIndex counts the entry at its old place, so a move down has to subtract it. With three
    // entries, dragging the first to the end gives from 0 and insertIndex 3, and the target is 2;
    // dragging the last to the front gives 0 unchanged.
    node.moveChild (from, from < insertIndex ? insertIndex - 1 : insertIndex, getUndoManager());
}
