#pragma once

#include "QLJuce.h"
#include "sampler/pages/treeitems/QLGenericTreeItem.h"

/**
    An item of the modulation page's list: the hidden root bound to the layer's "modsettings"
    tree, and one item per routing, whose row is a QLModulationTreeViewComponent. Every second
    row is striped; rows are selectable but neither dragged nor dropped onto. Adding, removing
    or reordering a routing makes the root's items (and so every row) anew.
*/
class QLModulationTreeViewItem : public QLGenericTreeItem<QLModulationTreeViewItem>
{
public:
    QLModulationTreeViewItem (const juce::ValueTree& tree, juce::UndoManager* undoManager);
    ~QLModulationTreeViewItem() override;

    bool canBeSelected() const override  { return true; }
    std::unique_ptr<juce::Component> createItemComponent() override;
    void paintItem (juce::Graphics&, int width, int height) override;

    juce::var getDragSourceDescription() override  { return {}; }
    bool isInterestedInFileDrag (const juce::StringArray&) override  { return false; }
    bool isInterestedInDragSource (const juce::DragAndDropTarget::SourceDetails&) override  { return false; }

private:
    JUCE_DECLARE_NON_COPYABLE (QLModulationTreeViewItem)
};
