#pragma once

#include "QLJuce.h"
#include "search/summary/QLSummaryTreeViewItem.h"

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

/** The store of a root's items, as a base listed before juce::TreeViewItem: bases go in reverse
    order, so the store outlives the items that the tree item's own destructor deletes. */
struct QLSummaryTreeViewRootItemStore
{
    QLSummaryTreeViewItem::Store itemStore;
};

/**
    The hidden root of a value tree: the distinct values of one field as a flat list or, with a
    separator, as a tree merged by leading parts (a folder tree for paths, a category tree for
    "-" or "," lists). The summary view and the facet panel's value lists show it. Whoever shows
    it owns it through a shared pointer; the tree view only borrows it.
*/
class QLSummaryTreeViewRootItem : private QLSummaryTreeViewRootItemStore, public juce::TreeViewItem
{
public:
    using SharedStrings = boost::shared_ptr<juce::StringArray>;

    /** Builds the items at once (see the item for texts and values), then opens them depth first
        until it meets an item of 10 or more children. separator 0 gives one item per value. */
    QLSummaryTreeViewRootItem (SharedStrings values, juce::juce_wchar separator, bool colourList);

    /** Called with an array of the values of the selected items (an item whose parent is
        selected too is left out). */
    boost::function<void (const juce::var&)> onSelectionChanged;

    /** The first item, depth first, whose value is `value`; nullptr when none is. */
    juce::TreeViewItem* findItemWithValue (const juce::String& value);

    /** Called by an item whose selection changed. */
    void itemSelectionChanged();

    juce::juce_wchar getSeparator() const noexcept  { return separator; }
    bool isColourList() const noexcept              { return colourList; }

    bool mightContainSubItems() override;
    juce::String getUniqueName() const override     { return "/root"; }
    int getItemHeight() const override              { return 20; }

private:
    SharedStrings values;
    juce::juce_wchar separator = 0;
    bool colourList = false;

    JUCE_DECLARE_NON_COPYABLE (QLSummaryTreeViewRootItem)
};
