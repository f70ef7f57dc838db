#pragma once

#include "QLJuce.h"

/** One node of the spot-list tree (a folder or a spot item) over its ValueTree; shared between
    the tree items that show it and the spot manager that stores it. */
class QLTreeBase
{
public:
    explicit QLTreeBase (juce::ValueTree nodeToShow) : node (std::move (nodeToShow)) {}
    virtual ~QLTreeBase() = default;

    juce::ValueTree getNode() const  { return node; }

private:
    juce::ValueTree node;

    JUCE_DECLARE_NON_COPYABLE (QLTreeBase)
};
