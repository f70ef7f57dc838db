#include "spotting/tagtodatabase/QLSpotToDatabaseTreeItem.h"

#include "sampler/pages/treeitems/QLTreeItemMoves.h"
#include "spotting/tagtodatabase/QLSpotToDatabaseRows.h"
#include "spotting/tagtodatabase/QLSpotToDatabaseTree.h"

namespace assign = QLSpotToDatabaseTree;

bool QLSpotToDatabaseTreeItem::isFieldRow() const
{
    return node.getParent().hasType (assign::choicesType);
}

bool QLSpotToDatabaseTreeItem::isTextValue() const
{
    return node.getParent().hasProperty (assign::textEntryId);
}

int QLSpotToDatabaseTreeItem::getItemHeight() const
{
    return isTextValue() ? 30 : 20;
}

bool QLSpotToDatabaseTreeItem::canBeSelected() const
{
    return ! isFieldRow();
}

std::unique_ptr<juce::Component> QLSpotToDatabaseTreeItem::createItemComponent()
{
    if (! node.getParent().isValid())
        return nullptr;

    if (isFieldRow())
        return std::make_unique<QLHeaderComponent> (node, getUndoManager());

    if (isTextValue())
        return std::make_unique<QLSpotToDatabaseEntryItem> (node, getUndoManager());

    return std::make_unique<QLSpotToDatabaseCheckbox> (node, getUndoManager());
}

void QLSpotToDatabaseTreeItem::paintItem (juce::Graphics& g, int width, int height)
{
    if (isFieldRow() || isTextValue() || ! node.getParent().isValid())
        return;

    if ((bool) node.getProperty (assign::checkedId, false))
        g.fillAll (juce::Colour (0xff242429));

    g.setColour (juce::Colour (0xffd3d3d3));
    g.drawText (node[assign::nameId].toString(), 25, 0, width - 25, height, juce::Justification::centredLeft, false);
}

bool QLSpotToDatabaseTreeItem::isInterestedInDragSource (const juce::DragAndDropTarget::SourceDetails& details)
{
    return details.description == "spottodb";
}

void QLSpotToDatabaseTreeItem::itemDropped (const juce::DragAndDropTarget::SourceDetails&, int insertIndex)
{
    auto* view = getOwnerView();
    if (view == nullptr)
        return;

    juce::Array<juce::ValueTree> moved;
    for (int i = 0; i < view->getNumSelectedItems(); ++i)
        if (auto* row = dynamic_cast<QLSpotToDatabaseTreeItem*> (view->getSelectedItem (i)))
            moved.add (row->getNode());

    moveSelectedTreeItems (*view, moved, node, insertIndex, getUndoManager());
}

QLSpotToDatabaseTreeItem* QLSpotToDatabaseTreeItem::findItem (const juce::ValueTree& target)
{
    if (node == target)
        return this;

    for (int i = 0; i < getNumSubItems(); ++i)
        if (auto* sub = dynamic_cast<QLSpotToDatabaseTreeItem*> (getSubItem (i)))
            if (auto* found = sub->findItem (target))
                return found;

    return nullptr;
}
