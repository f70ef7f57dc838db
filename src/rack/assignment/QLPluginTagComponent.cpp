#include "rack/assignment/QLPluginTagComponent.h"

#include "rack/assignment/QLPluginTagHolder.h"

QLPluginTagComponent::QLPluginTagComponent (const juce::ValueTree& e, juce::UndoManager* undo, QLPluginAssignmentTreeViewItem& o)
    : entry (e), undoManager (undo), owner (o), tagHolder (std::make_unique<QLPluginTagHolder> (e, undo))
{
    // The row keeps its clicks (selection, the tag menu); the pills take their own.
    setInterceptsMouseClicks (false, true);
    addAndMakeVisible (*tagHolder);
}

QLPluginTagComponent::~QLPluginTagComponent() = default;

void QLPluginTagComponent::paint (juce::Graphics& g)
{
    const int width = getWidth(), height = getHeight();
    g.setFont (13.0f);
    g.setColour (juce::Colours::lightgrey);
    g.drawText (entry.getProperty ("manufacturer").toString(), 0, 0, (int) (0.15 * width), height,
                juce::Justification::centredLeft, true);
    g.setColour (juce::Colour (0xfff5f5f5));
    g.drawText (entry.getProperty ("name").toString(), (int) (0.18 * width), 0, (int) (0.5 * width - 0.18 * width), height,
                juce::Justification::centredLeft, true);
}

void QLPluginTagComponent::resized()
{
    tagHolder->setBounds (getWidth() / 2, 0, getWidth() - getWidth() / 2, getHeight());
}
