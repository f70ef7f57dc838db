#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

class QLCFDictionary;

/** A spot-list item tree (type "i") as a record: its asset's metadata from the spot list's store
    (or, when the store has none, the library fields the item keeps: FilePath and Filename from
    sourcefile, _UMID from umid) with the spot's own values: "_spotmanger_id" (recid), "UUID" (mduuid), "InPoint",
    "OutPoint", "SyncPoint" (0.0 when absent), "Pitch" (1.0) and "SuperNote". Empty for any
    other tree, and for an item without mduuid (a caller error, logged). */
boost::shared_ptr<QLCFDictionary> spotItemToMetadata (const juce::ValueTree& item);

/** The titles of the folders that hold a spot-list node, below the root and from the top down,
    each preceded by "/": "/A/B" for an item in folder B inside top-level folder A, empty for a
    node directly under the root (or one without a parent). */
juce::String getNodeTitle (const juce::ValueTree& node);
