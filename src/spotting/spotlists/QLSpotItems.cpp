/*
 * Turns a spot-list item's tree into a metadata record and gives the folder path above a node. The
 * record starts as the asset stored under the item's mduuid, or else as an empty one filled from
 * the item's own library fields. The spot's values are written last, so they replace entries of
 * the same name.
 */
#include "spotting/spotlists/QLSpotItems.h"

#include "foundation/values/QLCFDictionary.h"
#include "spotting/spotlists/QLSpotManager.h"
#include "spotting/spotlists/QLTreeBase.h"

#include <boost/make_shared.hpp>

boost::shared_ptr<QLCFDictionary> spotItemToMetadata (const juce::ValueTree& item)
{
    if (! item.hasType ("i"))
        return {};

    const auto mduuid = item["mduuid"].toString();

    if (mduuid.isEmpty())
    {
        juce::Logger::writeToLog ("JUCE Assertion failure in QLSpotItems.cpp:" + juce::String (__LINE__)
                                  + ": spot item without mduuid");
        return {};
    }

    // The asset's stored record first; an item whose asset is not stored (or no spot list is
    // open) still gives the library fields it carries itself.
    boost::shared_ptr<QLCFDictionary> stored;
    if (auto* manager = QLSpotManager::getInstanceWithoutCreating())
        stored = manager->getAssetMetadata (mduuid);

    auto record = stored != nullptr ? stored : boost::make_shared<QLCFDictionary>();
    const auto source = item["sourcefile"].toString();

    if (stored == nullptr && source.isNotEmpty())
    {
        record->setString (source, "FilePath");
        // "/Sounds/Door.wav" gives "Door.wav"; a path without a slash is kept whole.
        record->setString (source.fromLastOccurrenceOf ("/", false, false), "Filename");
    }

    if (stored == nullptr && item.hasProperty ("umid"))
        record->setString (item["umid"].toString(), "_UMID");

    record->setInt ((int) item.getProperty ("recid", -1), "_spotmanger_id");
    record->setString (mduuid, "UUID");
    // Positions narrow from double to float here, which keeps about seven significant digits.
    record->setFloat ((float) (double) item.getProperty ("inpoint", 0.0), "InPoint");
    record->setFloat ((float) (double) item.getProperty ("outpoint", 0.0), "OutPoint");
    record->setFloat ((float) (double) item.getProperty ("syncpoint", 0.0), "SyncPoint");
    record->setFloat ((float) (double) item.getProperty ("pitch", 1.0), "Pitch");
    record->setString (item["supernote"].toString(), "SuperNote");
    return record;
}

juce::String getNodeTitle (const juce::ValueTree& node)
{
    // Starting at the parent keeps the node's own title out of the path.
    return spotFolderTitlePath (node.getParent());
}
