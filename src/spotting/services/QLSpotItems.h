#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

#include <map>

class QLCFDictionary;

/** The items of the spot list, keyed by the record id of the in-memory spot library that shows
    them. Each item is an object var whose properties are the spot's own values (InPoint,
    OutPoint, SyncPoint, Pitch, SuperNote, UUID) beside the asset's fields. Used on the message
    thread only. */
class QLSpotItems
{
public:
    /** Replaces what the id held. */
    void set (int recordId, const juce::var& item);
    /** A void var when nothing is stored under the id. */
    juce::var get (int recordId) const;
    void clear();
    int size() const noexcept  { return (int) items.size(); }

    /** Brings the items that show this record up to date with its metadata: FilePath and
        sourcefile from its FilePath, mduuid from its _UMID, supernote from its SuperNote. */
    void reloadSpotItemsForRecord (int recordId, const boost::shared_ptr<QLCFDictionary>& metadata);

private:
    std::map<int, juce::var> items;
};

/** The item's properties as a record (numbers, texts and booleans); empty for a void var or one
    that is no object. */
boost::shared_ptr<QLCFDictionary> spotItemToMetadata (const juce::var& item);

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
