#include "search/summary/QLSummaryTreeViewRootItem.h"

#include "search/summary/QLSummaryTreeViewItem.h"

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace
{
    /*  The values merged by leading parts before any item exists: building the juce items
        straight from the values would need a search of the siblings for every part. A part is
        a view of the value's own text (or of a token kept in the builder), so merging makes no
        strings; only the items' texts are made, each in one piece. */
    struct SummaryNameTree
    {
        struct Node
        {
            std::string_view name;
            std::vector<size_t> children;
            std::unique_ptr<std::unordered_map<std::string_view, size_t>> index;
        };

        std::vector<Node> nodes;
        // Tokens of values that quote a separator: the parts of those point into them.
        std::deque<juce::String> quotedTokens;

        size_t child (size_t parent, std::string_view name)
        {
            // Values mostly come sorted, so a part is mostly its parent's last child again.
            auto& siblings = nodes[parent].children;
            if (! siblings.empty() && nodes[siblings.back()].name == name)
                return siblings.back();

            constexpr size_t indexedFrom = 8;
            if (auto* index = nodes[parent].index.get())
            {
                if (auto found = index->find (name); found != index->end())
                    return found->second;
            }
            else
            {
                for (const auto sibling : siblings)
                    if (nodes[sibling].name == name)
                        return sibling;
            }

            const auto created = nodes.size();
            nodes.push_back ({ name, {}, {} });
            auto& parentNode = nodes[parent];
            parentNode.children.push_back (created);

            if (parentNode.index != nullptr)
            {
                parentNode.index->emplace (name, created);
            }
            else if (parentNode.children.size() >= indexedFrom)
            {
                parentNode.index = std::make_unique<std::unordered_map<std::string_view, size_t>>();
                for (const auto sibling : parentNode.children)
                    parentNode.index->emplace (nodes[sibling].name, sibling);
            }

            return created;
        }

        void add (const juce::String& value, juce::juce_wchar separator)
        {
            const char* text = value.toRawUTF8();
            const auto length = std::strlen (text);
            size_t node = 0;

            // A double quote protects a separator: such values are split as the string array
            // splits them. Otherwise the parts are the stretches between separators.
            if (separator >= 0x80 || value.containsChar ('"'))
            {
                juce::StringArray parts;
                parts.addTokens (value, juce::String::charToString (separator), "\"");
                for (auto& part : parts)
                {
                    if (part.isEmpty())
                        continue;
                    quotedTokens.push_back (part);
                    const char* token = quotedTokens.back().toRawUTF8();
                    node = child (node, std::string_view (token, std::strlen (token)));
                }
                return;
            }

            const auto breakChar = (char) separator;
            for (size_t start = 0; start < length;)
            {
                const auto* found = static_cast<const char*> (std::memchr (text + start, breakChar, length - start));
                const auto end = found != nullptr ? (size_t) (found - text) : length;
                if (end > start)
                    node = child (node, std::string_view (text + start, end - start));
                start = end + 1;
            }
        }
    };

    void summaryAddItems (juce::TreeViewItem& parent, std::string& path, const SummaryNameTree& tree, size_t node,
                          juce::juce_wchar separator, bool colourList, QLSummaryTreeViewRootItem* root)
    {
        const auto parentLength = path.size();

        for (const auto childIndex : tree.nodes[node].children)
        {
            const auto& child = tree.nodes[childIndex];

            if (separator == '/' || parentLength > 0)
                path += (char) separator;
            path.append (child.name.data(), child.name.size());

            // The volume folder says nothing (every path starts with it): the volumes sit
            // directly under its parent, keeping their full paths.
            if (path == "/Volumes")
            {
                summaryAddItems (parent, path, tree, childIndex, separator, colourList, root);
            }
            else
            {
                const juce::String text (juce::CharPointer_UTF8 (path.data()), juce::CharPointer_UTF8 (path.data() + path.size()));
                auto* item = new QLSummaryTreeViewItem (text, separator, colourList, root);
                parent.addSubItem (item);
                summaryAddItems (*item, path, tree, childIndex, separator, colourList, root);
            }

            path.resize (parentLength);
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
        SummaryNameTree tree;
        tree.nodes.reserve ((size_t) values->size() + (size_t) values->size() / 4 + 16);
        tree.nodes.emplace_back();
        for (auto& value : *values)
            tree.add (value, separator);

        std::string path;
        summaryAddItems (*this, path, tree, 0, separator, colourList, this);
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
