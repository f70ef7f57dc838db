#pragma once

#include "QLJuce.h"

#include <memory>

class QLFlexNode;

/** The spotting panel's container of the column header above the spot-list view: a flexbox
    column (the header 25 pixels high, the view taking the rest) laid out again for its own size.
    It ignores clicks on itself, not on its children, and takes no keyboard focus. Disabled while
    a spot folder is swapped into the browser. Owned by the panel. */
class QLSpottingHolder : public juce::Component
{
public:
    QLSpottingHolder (juce::Component& header, juce::Component& view);
    ~QLSpottingHolder() override;

    void resized() override;

private:
    std::unique_ptr<QLFlexNode, void (*) (QLFlexNode*)> layout;

    JUCE_DECLARE_NON_COPYABLE (QLSpottingHolder)
};
