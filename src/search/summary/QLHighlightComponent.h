#pragma once

#include "QLJuce.h"

/** The row component of one summary tree item, laid over its row: lights the row while the
    mouse is over it and selects the row's item alone on a mouse-down of any button (the tree's
    own click handling does not reach through it). Made by the item for its row and owned by the
    tree view; the item outlives it. */
class QLHighlightComponent : public juce::Component
{
public:
    static constexpr juce::uint32 hoverColour = 0x227a7989;

    explicit QLHighlightComponent (juce::TreeViewItem& item);

    juce::TreeViewItem& getItem() const noexcept  { return item; }

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    juce::TreeViewItem& item;

    JUCE_DECLARE_NON_COPYABLE (QLHighlightComponent)
};
