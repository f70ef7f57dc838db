#pragma once

#include "QLJuce.h"

#include "app/preferences/QLValueTreePropertyChangeListener.h"

class QLPlugInTag;

/** The strip of tag pills of one row: one QLPlugInTag per comma-separated part of the entry's
    "tags", left to right, made again whenever "tags" changes. */
class QLPluginTagHolder : public juce::Component,
                          private QLValueTreePropertyChangeListener
{
public:
    QLPluginTagHolder (const juce::ValueTree& entry, juce::UndoManager* undo);
    ~QLPluginTagHolder() override;

    void resized() override;

    int getNumPills() const noexcept               { return pills.size(); }
    QLPlugInTag* getPill (int index) const noexcept { return pills[index]; }

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void makePills();

    juce::ValueTree entry;
    juce::UndoManager* undoManager;
    juce::OwnedArray<QLPlugInTag> pills;
};
