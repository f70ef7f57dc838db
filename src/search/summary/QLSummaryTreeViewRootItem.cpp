#include "search/summary/QLSummaryTreeViewRootItem.h"

#include "search/summary/QLSummaryTreeViewItem.h"

#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace
{
    /*  The values merged by leading parts before any item exists: building the juce items
        straight from the values would need a search of the siblings for every part. A part is
        a view of the value's own text (or of a token kept in the builder), so merging makes no
        strings. Nodes live in one array and link their children in order of first appearance.
        A node with many children finds them through an open-addressed table of its own, kept
        with all the others in one pool: values mostly come sorted, so one parent's children
        are looked up one after another and its table stays in the cache, where one table for
        the whole tree would miss it at every part. A node remembers a value that ends at it:
        an item whose text comes out the same as that value shares the value's string. */
    struct SummaryNameTree
    {
        static constexpr uint32_t none = 0xffffffffu;
        // Below this many children a node's children are searched one by one.
        static constexpr uint32_t tableFrom = 8;

        struct Node
        {
            const char* name = nullptr;
            uint32_t length = 0;
            uint32_t hash = 0;
            uint32_t firstChild = none, lastChild = none, nextSibling = none;
            uint32_t children = 0;
            // The node's table: `tableMask + 1` slots from `tableStart` in the pool (none yet
            // while tableMask is 0); a slot holds a child's index, or none.
            uint32_t tableStart = 0, tableMask = 0;
            int value = -1;

            std::string_view view() const noexcept  { return { name, length }; }
        };

        std::vector<Node> nodes;
        std::vector<uint32_t> pool;
        // Tokens of values that quote a separator: the parts of those point into them.
        std::deque<juce::String> quotedTokens;

        explicit SummaryNameTree (size_t expectedNodes)
        {
            nodes.reserve (expectedNodes + 1);
            nodes.emplace_back();
            pool.reserve (expectedNodes * 4);
        }

        static uint32_t hashOf (std::string_view name) noexcept
        {
            const auto hash = std::hash<std::string_view>() (name);
            return (uint32_t) (hash ^ (hash >> 32));
        }

        // A table twice the size of the children, filled from the sibling list; the old one
        // stays unused in the pool, which goes with the tree.
        void rebuildTable (Node& parent)
        {
            uint32_t size = 16;
            while (size < parent.children * 2 + 2)
                size *= 2;

            parent.tableStart = (uint32_t) pool.size();
            parent.tableMask = size - 1;
            pool.resize (pool.size() + size, none);

            for (auto sibling = parent.firstChild; sibling != none; sibling = nodes[sibling].nextSibling)
            {
                auto slot = nodes[sibling].hash & parent.tableMask;
                while (pool[parent.tableStart + slot] != none)
                    slot = (slot + 1) & parent.tableMask;
                pool[parent.tableStart + slot] = sibling;
            }
        }

        uint32_t child (uint32_t parent, std::string_view name)
        {
            // Values mostly come sorted, so a part is mostly its parent's last child again.
            if (const auto last = nodes[parent].lastChild; last != none && nodes[last].view() == name)
                return last;

            const auto hash = hashOf (name);

            if (const auto& parentNode = nodes[parent]; parentNode.tableMask != 0)
            {
                for (auto slot = hash & parentNode.tableMask;; slot = (slot + 1) & parentNode.tableMask)
                {
                    const auto found = pool[parentNode.tableStart + slot];
                    if (found == none)
                        break;
                    if (nodes[found].hash == hash && nodes[found].view() == name)
                        return found;
                }
            }
            else
            {
                for (auto sibling = parentNode.firstChild; sibling != none; sibling = nodes[sibling].nextSibling)
                    if (nodes[sibling].hash == hash && nodes[sibling].view() == name)
                        return sibling;
            }

            const auto created = (uint32_t) nodes.size();
            Node node;
            node.name = name.data();
            node.length = (uint32_t) name.size();
            node.hash = hash;
            nodes.push_back (node);

            auto& parentNode = nodes[parent];
            if (parentNode.lastChild == none)
                parentNode.firstChild = created;
            else
                nodes[parentNode.lastChild].nextSibling = created;
            parentNode.lastChild = created;
            ++parentNode.children;

            if (parentNode.children * 2 + 2 > parentNode.tableMask + 1 && parentNode.children >= tableFrom)
            {
                rebuildTable (parentNode);
            }
            else if (parentNode.tableMask != 0)
            {
                auto slot = hash & parentNode.tableMask;
                while (pool[parentNode.tableStart + slot] != none)
                    slot = (slot + 1) & parentNode.tableMask;
                pool[parentNode.tableStart + slot] = created;
            }

            return created;
        }

        void add (const juce::String& value, int valueIndex, juce::juce_wchar separator)
        {
            const char* text = value.toRawUTF8();
            const auto length = std::strlen (text);
            uint32_t node = 0;

            // A double quote protects a separator: such values are split as the string array
            // splits them. Otherwise the parts are the stretches between separators. (A quote
            // byte never occurs inside a multi-byte UTF-8 character.)
            if (separator >= 0x80 || std::memchr (text, '"', length) != nullptr)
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
            }
            else
            {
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

            if (node != 0 && nodes[node].value < 0)
                nodes[node].value = valueIndex;
        }
    };

    // Makes the items of a merged tree depth first; `path` is the text of the node being made.
    struct SummaryItemMaker
    {
        const SummaryNameTree& tree;
        const juce::StringArray& values;
        QLSummaryTreeViewItem::Store& store;
        juce::juce_wchar separator;
        bool colourList;
        QLSummaryTreeViewRootItem* root;
        std::string path;

        void addChildren (juce::TreeViewItem& parent, uint32_t node)
        {
            const auto parentLength = path.size();

            for (auto childIndex = tree.nodes[node].firstChild; childIndex != SummaryNameTree::none;
                 childIndex = tree.nodes[childIndex].nextSibling)
            {
                const auto& child = tree.nodes[childIndex];

                if (separator == '/' || parentLength > 0)
                    path += (char) separator;
                path.append (child.name, child.length);

                // The volume folder says nothing (every path starts with it): the volumes sit
                // directly under its parent, keeping their full paths.
                if (path == "/Volumes")
                {
                    addChildren (parent, childIndex);
                }
                else
                {
                    auto* item = new (store) QLSummaryTreeViewItem (textOf (child), separator, colourList, root);
                    parent.addSubItem (item);
                    addChildren (*item, childIndex);
                }

                path.resize (parentLength);
            }
        }

        juce::String textOf (const SummaryNameTree::Node& node) const
        {
            if (node.value >= 0)
            {
                const auto& value = values.getReference (node.value);
                const char* text = value.toRawUTF8();
                if (std::strlen (text) == path.size() && std::memcmp (text, path.data(), path.size()) == 0)
                    return value;
            }
            return juce::String (juce::CharPointer_UTF8 (path.data()), juce::CharPointer_UTF8 (path.data() + path.size()));
        }
    };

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
            addSubItem (new (itemStore) QLSummaryTreeViewItem (value, 0, colourList, this));
    }
    else
    {
        SummaryNameTree tree ((size_t) values->size() + (size_t) values->size() / 4 + 16);
        for (int i = 0; i < values->size(); ++i)
            tree.add (values->getReference (i), i, separator);

        SummaryItemMaker maker { tree, *values, itemStore, separator, colourList, this, {} };
        maker.addChildren (*this, 0);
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
