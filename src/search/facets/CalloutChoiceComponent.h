#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

#include <memory>

class QLRDBFiltering;
class QLSummaryTreeViewRootItem;

/**
    The value list of one facet column: a tree view of the field's values, hierarchical for
    path-like and category-like fields. Its column owns it; a chosen value goes to the column.
    Across refreshes of a tree-shaped list it keeps which items were open.
*/
class CalloutChoiceComponent : public juce::Component
{
public:
    using SharedStrings = boost::shared_ptr<juce::StringArray>;

    CalloutChoiceComponent (SharedStrings values, QLRDBFiltering* ownerColumn);
    ~CalloutChoiceComponent() override;

    /** separator 0 for a flat list; colours shows "0x…" values as swatches. */
    void setValues (SharedStrings values, juce::juce_wchar separator, bool colours);
    /** Scrolls the first item (depth first) whose value is `value` into view. */
    void scrollToValue (const juce::String& value);

    juce::TreeView& getTreeView() noexcept                   { return tree; }
    QLSummaryTreeViewRootItem* getRootItem() const noexcept  { return rootItem.get(); }

    void resized() override;

private:
    void valueChosen (const juce::var& values);

    juce::TreeView tree { "tvselect" };
    std::shared_ptr<QLSummaryTreeViewRootItem> rootItem;
    std::unique_ptr<juce::XmlElement> savedOpenness;
    QLRDBFiltering* owner = nullptr;

    JUCE_DECLARE_NON_COPYABLE (CalloutChoiceComponent)
};
