#include "spotting/tagtodatabase/QLSpotToDatabaseTree.h"

namespace QLSpotToDatabaseTree
{
namespace
{
    void uncheckSubtree (juce::ValueTree node, const juce::ValueTree& keep, juce::UndoManager* undo)
    {
        for (auto child : node)
        {
            if (child != keep && (bool) child.getProperty (checkedId, false))
                child.setProperty (checkedId, false, undo);

            uncheckSubtree (child, keep, undo);
        }
    }

    void collect (const juce::ValueTree& node, const juce::String& path, juce::StringPairArray& entries)
    {
        for (const auto& child : node)
        {
            const auto childPath = path.isEmpty() ? child[nameId].toString() : path + "/" + child[nameId].toString();

            if ((bool) child.getProperty (checkedId, false))
                entries.set (childPath.upToFirstOccurrenceOf ("/", false, false),
                             childPath.fromFirstOccurrenceOf ("/", false, false));

            collect (child, childPath, entries);
        }
    }

    struct ByName
    {
        int compareElements (const juce::ValueTree& a, const juce::ValueTree& b) const
        {
            return a[nameId].toString().compareNatural (b[nameId].toString());
        }
    };

    juce::var nodeToList (const juce::ValueTree& node)
    {
        if (node.getNumChildren() == 0)
            return node[nameId].toString();

        juce::Array<juce::var> children;
        for (const auto& child : node)
            children.add (nodeToList (child));

        auto* object = new juce::DynamicObject();
        object->setProperty (node[nameId].toString(), children);
        return juce::var (object);
    }
}

juce::StringArray defaultTextEntryNames()
{
    return { "Description", "Notes", "ShowDescription", "ShowNotes" };
}

void applyCheckRule (juce::ValueTree checkedNode, juce::UndoManager* undo)
{
    auto parent = checkedNode.getParent();

    if (! parent.isValid())
        return;

    // Siblings and their subtrees, and the node's own subtree.
    uncheckSubtree (parent, checkedNode, undo);

    if (parent.hasType (choicesType))
        return;

    // Up to the field row: the other children of every ancestor (their own subtrees are left).
    for (auto ancestor = parent; ancestor.isValid() && ! ancestor.hasType (choicesType); ancestor = ancestor.getParent())
        for (auto child : ancestor)
            if (child != checkedNode && (bool) child.getProperty (checkedId, false))
                child.setProperty (checkedId, false, undo);
}

std::shared_ptr<juce::StringPairArray> collectEntries (const juce::ValueTree& root)
{
    auto entries = std::make_shared<juce::StringPairArray> (true);
    collect (root, {}, *entries);
    return entries->size() > 0 ? entries : nullptr;
}

void clearChecked (juce::ValueTree root)
{
    for (auto child : root)
    {
        if ((bool) child.getProperty (checkedId, false))
            child.setProperty (checkedId, false, nullptr);

        clearChecked (child);
    }
}

void sortChildrenByName (juce::ValueTree node, juce::UndoManager* undo)
{
    ByName byName;
    node.sort (byName, undo, true);
}

void sortByName (juce::ValueTree node, juce::UndoManager* undo)
{
    sortChildrenByName (node, undo);

    for (auto child : node)
        sortByName (child, undo);
}

juce::var toList (const juce::ValueTree& root)
{
    juce::Array<juce::var> rows;
    for (const auto& row : root)
        rows.add (nodeToList (row));
    return rows;
}

void fromList (const juce::var& value, juce::ValueTree node)
{
    if (const auto* array = value.getArray())
    {
        for (const auto& element : *array)
        {
            if (element.getDynamicObject() != nullptr)
            {
                fromList (element, node);
            }
            else
            {
                juce::ValueTree item (itemType);
                node.appendChild (item, nullptr);
                fromList (element, item);
            }
        }
    }
    else if (auto* object = value.getDynamicObject())
    {
        const auto textEntries = defaultTextEntryNames();

        for (const auto& property : object->getProperties())
        {
            juce::ValueTree item (itemType);
            const auto name = property.name.toString();

            if (textEntries.contains (name))
                item.setProperty (textEntryId, 1, nullptr);

            item.setProperty (nameId, name, nullptr);
            node.appendChild (item, nullptr);
            fromList (property.value, item);
        }
    }
    else if (value.isString())
    {
        node.setProperty (nameId, value.toString(), nullptr);
    }
}

juce::StringArray splitPastedText (const juce::String& text)
{
    juce::StringArray pieces;
    pieces.addTokens (text.replaceCharacter ('\n', '\r'), "\r", "\"");
    return pieces;
}

void pasteIntoField (juce::ValueTree field, const juce::StringArray& pieces, juce::UndoManager* undo)
{
    if (undo != nullptr)
        undo->beginNewTransaction (TRANS ("Paste Entries from Clipboard"));

    for (const auto& piece : pieces)
    {
        // Each piece goes before whatever is the row's last value at that moment.
        const int last = field.getNumChildren() - 1;
        field.addChild (makeValue (piece, undo), last >= 0 ? last : -1, undo);
    }
}

juce::ValueTree makeValue (const juce::String& name, juce::UndoManager* undo)
{
    juce::ValueTree value (itemType);
    value.setProperty (nameId, name, undo);
    return value;
}
}
