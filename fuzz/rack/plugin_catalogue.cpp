// The plug-in catalogue's readers of outside input. The selector picks one:
//   0: a bridge's scan reply (PlugInResponse with BSON descriptions), each description then
//      stored as a catalogue row and the menu tree built over it;
//   1: "plugintags.json" as the tag tree, the tagging panel's list and the plug-in menu read it;
//   2: "plugincats.json", the tag vocabulary;
//   3: a stored plug-in path placed in the menu tree.
// Nothing may crash; the tree and the vocabulary keep their shapes whatever the bytes.
#include "FuzzSupport.h"

#include "app/preferences/QLApplication.h"
#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDictionary.h"
#include "rack/assignment/QLPlugInAssignment.h"
#include "rack/catalogue/QLPlugInDatabase.h"
#include "rack/catalogue/QLPlugInHostBridge.h"

#include <boost/make_shared.hpp>

namespace
{
QLPlugInDatabase& catalogue()
{
    static QLPlugInDatabase* handle = []
    {
        // Never destroyed: at exit it would empty JUCE's list of objects deleted at shut-down after
        // that list itself has gone (a double free in every run's last moment).
        static auto* juceUp = new juce::ScopedJuceInitialiser_GUI();
        juce::ignoreUnused (juceUp);
        const auto folder = qlfuzz::scratchFolder ("plugin_catalogue");
        QLApplication::setSupportFolderOverride (folder);
        return new QLPlugInDatabase (folder);
    }();
    return *handle;
}
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    qlfuzz::silenceLogging();
    catalogue();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    const qlfuzz::Split input (data, size);
    auto& store = catalogue();

    switch (input.selector & 3)
    {
        case 0:
        {
            const auto descriptions = QLPlugInHostBridge::descriptionsFromReply (input.bytes, input.length);
            if (descriptions == nullptr)
                break;
            if (descriptions->count() == 0)
                std::abort();
            store.clearAll();
            for (int i = 0; i < descriptions->count(); ++i)
            {
                const auto value = descriptions->getValueAt (i);
                if (value != nullptr && CFGetTypeID (value) == CFDictionaryGetTypeID())
                    store.addPlugInDescription (boost::make_shared<QLCFDictionary> ((CFDictionaryRef) CFRetain (value)));
            }
            const auto tree = store.listPlugIns (0);
            if (tree.isValid() && ! tree.hasType ("vst"))
                std::abort();
            break;
        }

        case 1:
        {
            store.getTagFile().replaceWithData (input.bytes, input.length);
            store.savePlugInTags ({});   // drops the cached tag tree
            const auto tags = store.getPlugInTags();
            if (tags.isValid() && (! tags.hasType ("tags") || tags.getNumChildren() == 0))
                std::abort();
            QLPlugInAssignment::applyTags (store.listPlugIns (1));
            std::map<int, juce::ValueTree> ids;
            QLPlugInAssignment::buildPlugInTree (ids, true, false);
            if (ids.count (1) == 0 || ids.at (1).isValid())
                std::abort();
            break;
        }

        case 2:
        {
            store.getCategoryFile().replaceWithData (input.bytes, input.length);
            if (store.getPlugInCategories().size() == 0)
                std::abort();
            break;
        }

        default:
        {
            juce::StringArray folders;
            if (! QLPlugInDatabase::getTreeFolders (qlfuzz::text (input.bytes, input.length), folders) && ! folders.isEmpty())
                std::abort();
            break;
        }
    }
    return 0;
}
