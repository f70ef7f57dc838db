#pragma once

#include "QLJuce.h"

/** One folder row of the scan results panel: a tick box named after the folder, bound to the
    folder node's "checked" property. Made by its tree item (QLAudioScannerValueTree), owned by
    the tree view. */
class QLAudioScannerToggleComponent : public juce::Component
{
public:
    QLAudioScannerToggleComponent (const juce::ValueTree& node, juce::UndoManager* undoManager);

    void resized() override;

    juce::ToggleButton& getToggle() noexcept  { return toggle; }

private:
    juce::ValueTree node;
    juce::ToggleButton toggle;

    JUCE_DECLARE_NON_COPYABLE (QLAudioScannerToggleComponent)
};
