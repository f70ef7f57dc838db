#pragma once

#include "QLJuce.h"

#include "sampler/pages/treeitems/QLGenericTreeItem.h"

/** The tree item of one folder node of the scan results panel, with a tick box as its row
    (QLAudioScannerToggleComponent) and one sub-item per sub-folder. Owned by the tree view. */
class QLAudioScannerValueTree : public QLGenericTreeItem<QLAudioScannerValueTree>
{
public:
    QLAudioScannerValueTree (const juce::ValueTree& node, juce::UndoManager* undoManager);

    int getItemHeight() const override  { return 18; }
    std::unique_ptr<juce::Component> createItemComponent() override;
    void paintOpenCloseButton (juce::Graphics&, const juce::Rectangle<float>& area, juce::Colour backgroundColour,
                               bool isMouseOver) override;

private:
    JUCE_DECLARE_NON_COPYABLE (QLAudioScannerValueTree)
};
