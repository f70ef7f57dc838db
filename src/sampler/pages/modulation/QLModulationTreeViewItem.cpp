/*
 * Gives each routing of the list its row component and paints a stripe behind alternate rows.
 */
#include "sampler/pages/modulation/QLModulationTreeViewItem.h"

#include "sampler/pages/modulation/QLModulationTreeViewComponent.h"

QLModulationTreeViewItem::QLModulationTreeViewItem (const juce::ValueTree& tree, juce::UndoManager* undoManager)
    : QLGenericTreeItem<QLModulationTreeViewItem> (tree, undoManager)
{
}

QLModulationTreeViewItem::~QLModulationTreeViewItem() = default;

std::unique_ptr<juce::Component> QLModulationTreeViewItem::createItemComponent()
{
    // A node outside any parent belongs to no list and gets no row.
    if (! node.getParent().isValid())
        return nullptr;
    return std::make_unique<QLModulationTreeViewComponent> (node, this);
}

void QLModulationTreeViewItem::paintItem (juce::Graphics& g, int width, int height)
{
    if (node.isValid() && node.getParent().indexOf (node) % 2 == 1)
    {
        g.setColour (juce::Colour (0xff4b4b4b));
        // At width 640 the stripe runs from x 226 to 626.
        g.fillRect (226, 0, width - 240, height);
    }
}
