#pragma once

#include "QLJuce.h"

class QLSummaryTreeViewRootItem;

/**
    One value of a value tree (see QLSummaryTreeViewRootItem, which creates and owns it through
    the tree). Its text is the value, or in a tree the path from the root; the value it stands
    for is the text, followed by "/*" (separator "/") or "*" (other separators) when it has
    children, so that choosing a parent chooses every value that starts with it.
*/
class QLSummaryTreeViewItem : public juce::TreeViewItem
{
public:
    QLSummaryTreeViewItem (const juce::String& text, juce::juce_wchar separator, bool colourList,
                           QLSummaryTreeViewRootItem* root);

    const juce::String& getText() const noexcept  { return text; }
    /** What the row shows: the part after the last separator, or the whole text. */
    juce::String getShownText() const;
    /** The value the item stands for. */
    juce::String getValue() const;

    bool mightContainSubItems() override;
    juce::String getUniqueName() const override;
    int getItemHeight() const override;
    void paintItem (juce::Graphics&, int width, int height) override;
    void paintOpenCloseButton (juce::Graphics&, const juce::Rectangle<float>& area,
                               juce::Colour backgroundColour, bool isMouseOver) override;
    std::unique_ptr<juce::Component> createItemComponent() override;
    void itemSelectionChanged (bool isNowSelected) override;
    void itemOpennessChanged (bool isNowOpen) override;

private:
    juce::String text;
    juce::juce_wchar separator = 0;
    bool colourList = false;
    QLSummaryTreeViewRootItem* root = nullptr;

    JUCE_DECLARE_NON_COPYABLE (QLSummaryTreeViewItem)
};
