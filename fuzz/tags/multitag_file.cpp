// Tag database files (MultiTags/<library>.sqlite, written by this or another version): the
// families loaded with their zlib-packed id sets, then the queries, trees and look-ups over them.
#include "FuzzSupport.h"

#include "tags/multitags/QLMultiTagsDB.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    const qlfuzz::Split input (data, size);
    const auto folder = qlfuzz::scratchFolder ("multitag_file");
    const auto file = folder.getChildFile ("MultiTags").getChildFile ("tags.sqlite");
    file.getParentDirectory().createDirectory();
    file.replaceWithData (input.bytes, input.length);

    QLMultiTagsDB tags;
    if (tags.loadFile (folder, "tags.sqlite").wasOk())
    {
        juce::var tree;
        tags.buildFacetTree (tree, {}, (input.selector & 1) != 0);
        QLMultiTagsDB::findTagsByPrefix (tree, "a");

        // Every loaded tag, once as a query of its own and all of them ANDed.
        juce::Array<juce::var> query, lookup;
        for (const auto& [family, entries] : tags.getFamilies())
            for (const auto& entry : *entries)
            {
                auto* element = new juce::DynamicObject();
                element->setProperty ("tag_type", family);
                element->setProperty ("keypath", entry.first);
                element->setProperty ("root", (input.selector & 2) != 0 ? 1 : 0);
                query.add (juce::var (element));

                auto* look = new juce::DynamicObject();
                look->setProperty ("key", family);
                look->setProperty ("value", QLMultiTagsDB::rootKeyOf (entry.first) + ((input.selector & 4) != 0 ? "*" : ""));
                lookup.add (juce::var (look));
                if (query.size() >= 64)
                    break;
            }

        const auto ids = tags.matchQuery (juce::var (query), false);
        tags.getTagTree (*ids);
        juce::var filtered (juce::Array<juce::var> {});
        tags.getFacetTree (juce::var (query), filtered, false);
        tags.lookupTags (juce::var (lookup));
    }

    file.deleteFile();
    return 0;
}
