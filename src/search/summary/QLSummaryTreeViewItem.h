#pragma once

#include "QLJuce.h"

#include <cstddef>
#include <memory>
#include <vector>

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
    /** The memory of one tree's items. A folder tree of 100,000 values would otherwise make and
        free 100,000 small blocks every time a column refreshes; the store hands out pieces of a
        few large blocks and frees them all at once. An item made in a store gives its memory
        back only with the store, which must outlive every item made in it (the root item owns
        the store and is destroyed after its items). */
    class Store
    {
    public:
        Store() = default;
        void* allocate (size_t bytes);

    private:
        std::vector<std::unique_ptr<std::max_align_t[]>> blocks;
        size_t used = 0, capacity = 0;

        JUCE_DECLARE_NON_COPYABLE (Store)
    };

    // Items are made only in a store (new (store) QLSummaryTreeViewItem (...)); deleting one
    // runs its destructor and leaves the memory to the store.
    static void* operator new (size_t bytes, Store& store)  { return store.allocate (bytes); }
    static void operator delete (void*, Store&) noexcept    {}
    static void operator delete (void*) noexcept            {}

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
