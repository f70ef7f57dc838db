#pragma once

#include "QLJuce.h"
#include "sampler/pages/treeitems/QLGenericTreeItem.h"

/** The tree item of one node of a database's playlist tree: rows 20 high across the whole
    width, selectable, never dragged within the tree. A playlist (type "0") shows as a
    QLPlaylistItemComponent; a folder (type "1", the root) has no row of its own. Owned by the
    playlists panel's tree view. */
class QLPlaylistItem : public QLGenericTreeItem<QLPlaylistItem>
{
public:
    QLPlaylistItem (const juce::ValueTree& node, juce::UndoManager* undoManager);

    bool isPlaylist() const  { return getNode().hasType ("0"); }

    int getItemHeight() const override  { return 20; }
    int getItemWidth() const override   { return -1; }
    bool canBeSelected() const override { return true; }
    bool isInterestedInDragSource (const juce::DragAndDropTarget::SourceDetails&) override  { return false; }
    bool isInterestedInFileDrag (const juce::StringArray&) override  { return false; }
    juce::var getDragSourceDescription() override  { return {}; }
    // A folder row shows only the tree's own background and open box; a double click does not
    // open it.
    void paintItem (juce::Graphics&, int, int) override {}
    void itemDoubleClicked (const juce::MouseEvent&) override {}
    void itemSelectionChanged (bool) override {}
    std::unique_ptr<juce::Component> createItemComponent() override;
};
