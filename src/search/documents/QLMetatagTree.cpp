#include "search/documents/QLMetatagTree.h"

#include "platform/text/QLJSONReader.h"

namespace
{
juce::ValueTree metatagTagTree (const juce::String& name, const juce::var& entries)
{
    juce::ValueTree tag ("tag");
    tag.setProperty ("name", name, nullptr);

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

bool metatagsFromJSON (const juce::String& json, juce::ValueTree& tree)
{
    tree.removeAllChildren (nullptr);

    // A lone scalar is still JSON, and adds nothing.
    juce::var parsed;
    if (json.trim().isEmpty() || QLJSONReader::read (json, parsed, QLJSONReader::Escapes::frameworkWriter).failed())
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
        {
            auto* item = element.getDynamicObject();

            if (item == nullptr || item->getProperties().isEmpty())
            {
                tree.appendChild (metatagTagTree ({}, {}), nullptr);
                continue;
            }

            auto& members = item->getProperties();
            tree.appendChild (metatagTagTree (members.getName (0).toString(), *members.getVarPointerAt (0)), nullptr);
        }
    }

    return true;
}

juce::String metatagsToJSON (const juce::ValueTree& tree)
{
    // Laid out by hand around JUCE's writer: a tag may have an empty name, which neither a JSON
    // object built from identifiers nor JUCE's parser can hold. Such a tag is written as an empty
    // object, which reads back as a tag with an empty name (its entries cannot travel with it).
    juce::String text ("[");

    for (int i = 0; i < tree.getNumChildren(); ++i)
    {
        const auto tag = tree.getChild (i);
        juce::Array<juce::var> entries;

        for (const auto& entry : tag)
            entries.add (entry["name"].toString());

        const auto name = tag["name"].toString();
        text << (i == 0 ? "\n" : ",\n");

        if (name.isEmpty())
            text << "  {}";
        else
            text << "  {\n    " << juce::JSON::toString (name) << ": " << juce::JSON::toString (juce::var (entries), true) << "\n  }";
    }

    return text + (tree.getNumChildren() > 0 ? "\n]" : "]");
}
