#include "rack/assignment/QLPluginAssignmentTreeViewItem.h"

#include "rack/assignment/QLPlugInAssignment.h"
#include "rack/assignment/QLPluginTagComponent.h"

std::unique_ptr<juce::Component> QLPluginAssignmentTreeViewItem::createItemComponent()
{
    return std::make_unique<QLPluginTagComponent> (node, getUndoManager(), *this);
}

void QLPluginAssignmentTreeViewItem::itemClicked (const juce::MouseEvent& event)
{
    if (! event.mods.isRightButtonDown())
        return;

    if (auto* view = getOwnerView())
        if (auto* panel = view->findParentComponentOfClass<QLPlugInAssignment>())
            panel->showTagMenuForSelection();
}
