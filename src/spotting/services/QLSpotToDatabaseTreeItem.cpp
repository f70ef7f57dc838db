#include "spotting/services/QLSpotToDatabaseTreeItem.h"

#include "sampler/pages/services/QLTreeItemMoves.h"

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

void QLSpotToDatabaseTreeItem::paintItem (juce::Graphics& g, int width, int height)
{
    if (isSelected())
    {
        g.setColour (juce::Colours::blue.withAlpha (0.35f));
        g.fillRect (0, 0, width, height);
    }

    g.setFont (15.0f);
    g.setColour (juce::Colours::white);
    g.drawText (node["name"].toString(), 25, 0, width - 25, height, juce::Justification::centredLeft, true);
}
