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
