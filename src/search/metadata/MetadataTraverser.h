#pragma once

#include "QLJuce.h"

class QLMetadataContainer;

/** The focus traverser of the metadata panel's inline editor in edit mode: Tab and Shift-Tab
    move the editor to the next or previous editable row instead of moving the keyboard focus.
    Made by the editor on demand; refers to the field list that owns the editor. */
class MetadataTraverser : public juce::KeyboardFocusTraverser
{
public:
    explicit MetadataTraverser (QLMetadataContainer& owner);

    juce::Component* getNextComponent (juce::Component* current) override;
    juce::Component* getPreviousComponent (juce::Component* current) override;
    juce::Component* getDefaultComponent (juce::Component* parent) override;
    std::vector<juce::Component*> getAllComponents (juce::Component* parent) override;

private:
    void move (int step);

    QLMetadataContainer& container;
};
