/*
 * Binds the tick box to the folder node's "checked" property through a shared Value, so a click
 * changes the node and a change of the node moves the tick.
 */
#include "scanning/background/QLAudioScannerToggleComponent.h"

QLAudioScannerToggleComponent::QLAudioScannerToggleComponent (const juce::ValueTree& folderNode, juce::UndoManager* undoManager)
    : node (folderNode)
{
    toggle.setButtonText (node["name"].toString());
    toggle.setColour (juce::ToggleButton::textColourId, juce::Colour (0xffd3d3d3));
    toggle.getToggleStateValue().referTo (node.getPropertyAsValue ("checked", undoManager));
    addAndMakeVisible (toggle);
}

void QLAudioScannerToggleComponent::resized()
{
    toggle.setBounds (getLocalBounds());
}
