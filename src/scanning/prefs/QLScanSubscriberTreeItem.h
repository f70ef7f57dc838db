#pragma once

#include "QLJuce.h"

#include "sampler/pages/treeitems/QLGenericTreeItem.h"

/** A tree item of the Watched Folders page over one node of the "subscribe" tree: a
    subscription ("item") shows as a QLScanSubscriberRowComponent, any other node draws its
    "name". Items can be reordered by dragging them within their list. Owned by the tree view. */
class QLScanSubscriberTreeItem : public QLGenericTreeItem<QLScanSubscriberTreeItem>
{
public:
    QLScanSubscriberTreeItem (const juce::ValueTree& node, juce::UndoManager* undoManager);

    std::unique_ptr<juce::Component> createItemComponent() override;
    int getItemHeight() const override  { return 25; }
    void paintItem (juce::Graphics&, int width, int height) override;

    juce::var getDragSourceDescription() override;
    bool isInterestedInDragSource (const juce::DragAndDropTarget::SourceDetails&) override;
    void itemDropped (const juce::DragAndDropTarget::SourceDetails&, int insertIndex) override;

private:
    JUCE_DECLARE_NON_COPYABLE (QLScanSubscriberTreeItem)
};
