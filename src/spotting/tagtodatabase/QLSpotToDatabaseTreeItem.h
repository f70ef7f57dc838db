#pragma once

#include "sampler/pages/treeitems/QLGenericTreeItem.h"

/** A row of the Tag to Database list over one field row or value node. Field rows show a
    header and cannot be selected; a text entry's value shows its editable text; a choice shows
    its toggle over its name. Rows are dragged as "spottodb", take only such drags, and move the
    view's selected rows under their node when rows are dropped on them. Owned by the tree view
    (the root item by the panel). */
class QLSpotToDatabaseTreeItem : public QLGenericTreeItem<QLSpotToDatabaseTreeItem>
{
public:
    QLSpotToDatabaseTreeItem (const juce::ValueTree& boundNode, juce::UndoManager* undo)
        : QLGenericTreeItem<QLSpotToDatabaseTreeItem> (boundNode, undo) {}

    /** Whether the node is a field row (a child of the list's root). */
    bool isFieldRow() const;
    /** Whether the node is the typed value of a text entry. */
    bool isTextValue() const;

    int getItemHeight() const override;
    bool canBeSelected() const override;
    std::unique_ptr<juce::Component> createItemComponent() override;
    void paintItem (juce::Graphics& g, int width, int height) override;
    void itemClicked (const juce::MouseEvent&) override {}
    void itemSelectionChanged (bool) override {}
    juce::var getDragSourceDescription() override  { return "spottodb"; }
    bool isInterestedInDragSource (const juce::DragAndDropTarget::SourceDetails& details) override;
    void itemDropped (const juce::DragAndDropTarget::SourceDetails& details, int insertIndex) override;

    /** The loaded item that shows the node, searched depth first from this one; null for none. */
    QLSpotToDatabaseTreeItem* findItem (const juce::ValueTree& target);
};
