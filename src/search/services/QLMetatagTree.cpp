/*
 * Parses JSON text and rebuilds the caller's value tree from it as tags with entries, outside any
 * undo history.
 */
#include "search/services/QLMetatagTree.h"

namespace
{
juce::ValueTree metatagTagTree (const juce::String& name, const juce::var& entries)
{
    juce::ValueTree tag ("tag");
    tag.setProperty ("name", name, nullptr);

    // A member whose value is not an array still gives a tag, only without entries.
    if (auto* list = entries.getArray())
        for (auto& entry : *list)
        {
            juce::ValueTree child ("entry");
            child.setProperty ("name", entry.toString(), nullptr);
            tag.appendChild (child, nullptr);
        }

    return tag;
}
}

bool loadMetatagTree (const juce::String& json, juce::ValueTree& tree)
{
    // Emptied before the parse, so text that fails to parse leaves an empty tree and not the
    // earlier lists.
    tree.removeAllChildren (nullptr);

    juce::var parsed;

    if (json.trim().isEmpty() || juce::JSON::parse (json, parsed).failed())
    {
        jassertfalse;
        return false;
    }

    if (auto* object = parsed.getDynamicObject())
    {
        for (auto& member : object->getProperties())
            tree.appendChild (metatagTagTree (member.name.toString(), member.value), nullptr);
    }
    else if (auto* array = parsed.getArray())
    {
        for (auto& element : *array)
            if (auto* item = element.getDynamicObject())
                if (! item->getProperties().isEmpty())
                {
                    // Later members of the element are ignored: {"a": ["x", "y"], "b": ["z"]}
                    // gives one tag "a" with entries x and y.
                    auto& first = item->getProperties();
                    tree.appendChild (metatagTagTree (first.getName (0).toString(), *first.getVarPointerAt (0)), nullptr);
                }
    }

    return true;
}
