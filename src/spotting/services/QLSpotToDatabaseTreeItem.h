#pragma once

#include "sampler/pages/services/QLGenericTreeItem.h"

/** A row of the spot-to-database list over one field or choice node: dragged as "spottodb",
    taking only such drags, and moving every selected row of its view under its node when rows
    are dropped on it. */
class QLSpotToDatabaseTreeItem : public QLGenericTreeItem<QLSpotToDatabaseTreeItem>
{
public:
    QLSpotToDatabaseTreeItem (const juce::ValueTree& boundNode, juce::UndoManager* undo)
        : QLGenericTreeItem<QLSpotToDatabaseTreeItem> (boundNode, undo) {}

    juce::var getDragSourceDescription() override  { return "spottodb"; }
    bool isInterestedInDragSource (const juce::DragAndDropTarget::SourceDetails& details) override;
    void itemDropped (const juce::DragAndDropTarget::SourceDetails& details, int insertIndex) override;
    void paintItem (juce::Graphics& g, int width, int height) override;
};
