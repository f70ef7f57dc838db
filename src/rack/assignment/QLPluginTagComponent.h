#pragma once

#include "QLJuce.h"

#include <memory>

class QLPluginAssignmentTreeViewItem;
class QLPluginTagHolder;

/** The content of one tagging row: maker (light grey) and name (white smoke) on the left half,
    the tag pills on the right half. Mouse clicks fall through to the tree view's row. */
class QLPluginTagComponent : public juce::Component
{
public:
    QLPluginTagComponent (const juce::ValueTree& entry, juce::UndoManager* undo, QLPluginAssignmentTreeViewItem& owner);
    ~QLPluginTagComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    QLPluginTagHolder& getTagHolder() noexcept  { return *tagHolder; }

private:
    juce::ValueTree entry;
    juce::UndoManager* undoManager;
    QLPluginAssignmentTreeViewItem& owner;
    std::unique_ptr<QLPluginTagHolder> tagHolder;
};
