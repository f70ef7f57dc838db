/*
 * Supplies the row component and the open/close arrow of a folder node, handing the item's own
 * node and undo manager to the row so that ticks go through that manager.
 */
#include "scanning/background/QLAudioScannerValueTree.h"

#include "scanning/background/QLAudioScannerToggleComponent.h"

QLAudioScannerValueTree::QLAudioScannerValueTree (const juce::ValueTree& folderNode, juce::UndoManager* undoManager)
    : QLGenericTreeItem<QLAudioScannerValueTree> (folderNode, undoManager)
{
}

std::unique_ptr<juce::Component> QLAudioScannerValueTree::createItemComponent()
{
    return std::make_unique<QLAudioScannerToggleComponent> (node, getUndoManager());
}

void QLAudioScannerValueTree::paintOpenCloseButton (juce::Graphics& g, const juce::Rectangle<float>& area,
                                                    juce::Colour backgroundColour, bool isMouseOver)
{
    // Trimming 30 % from each side leaves the middle 40 %: a 20 by 20 area gives an 8 by 8 box.
    const auto box = area.reduced (area.getWidth() * 0.3f, area.getHeight() * 0.3f);
    juce::Path triangle;

    if (isOpen())
        triangle.addTriangle (box.getTopLeft(), box.getTopRight(), { box.getCentreX(), box.getBottom() });
    else
        triangle.addTriangle (box.getTopLeft(), box.getBottomLeft(), { box.getRight(), box.getCentreY() });

    g.setColour (backgroundColour.withAlpha (isMouseOver ? 0.5f : 0.3f));
    g.fillPath (triangle);
}
