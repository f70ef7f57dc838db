#include "search/summary/QLSummaryTreeViewRootItem.h"

#include "search/summary/QLSummaryTreeViewItem.h"

#include <unordered_map>
#include <vector>

namespace
{
    /*  The values merged by leading parts before any item exists: building the juce items
        straight from the values would need a search of the siblings for every part. */
    struct SummaryNameHash
    {
        size_t operator() (const juce::String& s) const noexcept  { return s.hash(); }
    };

    struct SummaryNameNode
    {
        juce::String name;
        std::vector<SummaryNameNode> children;
        std::unordered_map<juce::String, size_t, SummaryNameHash> index;

        SummaryNameNode& child (const juce::String& childName)
        {
            auto found = index.find (childName);
            if (found != index.end())
                return children[found->second];
            index.emplace (childName, children.size());
            children.push_back ({ childName, {}, {} });
            return children.back();
        }
    };

    void summaryAddItems (juce::TreeViewItem& parent, const juce::String& parentText, const SummaryNameNode& node,
                          juce::juce_wchar separator, bool colourList, QLSummaryTreeViewRootItem* root)
    {
        for (auto& child : node.children)
        {
            juce::String text = parentText;
            if (separator == '/' || parentText.isNotEmpty())
                text += juce::String::charToString (separator);
            text += child.name;

            // The volume folder says nothing (every path starts with it): the volumes sit
            // directly under its parent, keeping their full paths.
            if (text == "/Volumes")
            {
                summaryAddItems (parent, text, child, separator, colourList, root);
                continue;
            }

            auto* item = new QLSummaryTreeViewItem (text, separator, colourList, root);
            parent.addSubItem (item);
            summaryAddItems (*item, text, child, separator, colourList, root);
        }
    }

    // Opens the item, and its children one by one while it has fewer than 10; true once an item
    // with 10 or more children was met, which ends the walk everywhere.
    bool summaryOpenItems (juce::TreeViewItem& item)
    {
        item.setOpen (true);
        if (item.getNumSubItems() >= 10)
            return true;
        for (int i = 0; i < item.getNumSubItems(); ++i)
            if (summaryOpenItems (*item.getSubItem (i)))
                return true;
        return false;
    }

    juce::TreeViewItem* summaryFindValue (juce::TreeViewItem& item, const juce::String& value)
    {
        for (int i = 0; i < item.getNumSubItems(); ++i)
        {
            auto* sub = static_cast<QLSummaryTreeViewItem*> (item.getSubItem (i));
            if (sub->getValue() == value)
                return sub;
            if (auto* found = summaryFindValue (*sub, value))
                return found;
        }
        return nullptr;
    }

    void summaryCollectSelected (juce::TreeViewItem& item, bool parentSelected, juce::Array<juce::var>& out)
    {
        for (int i = 0; i < item.getNumSubItems(); ++i)
        {
            auto* sub = static_cast<QLSummaryTreeViewItem*> (item.getSubItem (i));
            const bool selected = sub->isSelected();
            if (selected && ! parentSelected)
                out.add (sub->getValue());
            summaryCollectSelected (*sub, selected, out);
        }
    }
}

QLSummaryTreeViewRootItem::QLSummaryTreeViewRootItem (SharedStrings v, juce::juce_wchar sep, bool colours)
    : values (std::move (v)), separator (sep), colourList (colours)
{
    if (values == nullptr)
        return;

    if (separator == 0)
    {
        for (auto& value : *values)
            addSubItem (new QLSummaryTreeViewItem (value, 0, colourList, this));
    }
    else
    {
        SummaryNameNode top;
        const juce::String breaks = juce::String::charToString (separator);
        juce::StringArray parts;
        for (auto& value : *values)
        {
            parts.clearQuick();
            parts.addTokens (value, breaks, "\"");
            SummaryNameNode* node = &top;
            for (auto& part : parts)
                if (part.isNotEmpty())
                    node = &node->child (part);
        }
        summaryAddItems (*this, {}, top, separator, colourList, this);
    }

    summaryOpenItems (*this);
}

juce::TreeViewItem* QLSummaryTreeViewRootItem::findItemWithValue (const juce::String& value)
{
    return summaryFindValue (*this, value);
}

void QLSummaryTreeViewRootItem::itemSelectionChanged()
{
    if (! onSelectionChanged)
        return;
    juce::Array<juce::var> chosen;
    summaryCollectSelected (*this, isSelected(), chosen);
    onSelectionChanged (juce::var (chosen));
}

bool QLSummaryTreeViewRootItem::mightContainSubItems()
{
    return values != nullptr && ! values->isEmpty();
}
