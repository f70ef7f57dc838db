#pragma once

#include "QLJuce.h"

/**
    A ValueTree listener for classes that only care about property changes: the one callback
    left to implement receives the tree and the property's name, the child and parent callbacks
    do nothing. The overview's container and overlay and the scan indicator derive from it to
    follow their preference trees.
*/
class QLValueTreePropertyChangeListener : public juce::ValueTree::Listener
{
public:
    ~QLValueTreePropertyChangeListener() override = default;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override = 0;

    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override {}
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override {}
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override {}
    void valueTreeParentChanged (juce::ValueTree&) override {}
    void valueTreeRedirected (juce::ValueTree&) override {}
};
