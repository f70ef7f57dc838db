#pragma once

#include "sampler/pages/treeitems/QLGenericTreeItem.h"

/** One row of the tagging panel, bound to one entry of the tagged list (the hidden root is bound
    to the list itself): 18 pixels high, drawn by its QLPluginTagComponent; a right click asks the
    panel for the tag menu. Rows take no drag and no drop. */
class QLPluginAssignmentTreeViewItem : public QLGenericTreeItem<QLPluginAssignmentTreeViewItem>
{
public:
    QLPluginAssignmentTreeViewItem (const juce::ValueTree& node, juce::UndoManager* undo)
        : QLGenericTreeItem<QLPluginAssignmentTreeViewItem> (node, undo) {}

    int getItemHeight() const override  { return 18; }
    std::unique_ptr<juce::Component> createItemComponent() override;
    void paintItem (juce::Graphics&, int, int) override {}
    void itemClicked (const juce::MouseEvent& event) override;
    void itemDoubleClicked (const juce::MouseEvent&) override {}
    void itemSelectionChanged (bool) override {}
};
