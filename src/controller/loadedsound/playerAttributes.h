#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

class QLCFDictionary;

/**
    The sound loaded into the audition player, as the controller and the views pass it round:
    where it comes from, its record and its metadata, and its regions and identified regions.
    A plain copyable value.
*/
struct playerAttributes
{
    /** -1 none, 0 library record, 1 spot-list item, 4 spot-database record, 5 sound known by
        its path, 6 file opened by path, 7 sound handed over by another component. */
    int sourceType = -1;
    juce::String sourcePath;
    juce::String dbPath;
    juce::File sourceFile;
    int currentRecID = -1;
    boost::shared_ptr<QLCFDictionary> metadata;
    juce::ValueTree regions;
    juce::ValueTree ident;
    /** The spot-list item the sound was opened from (sourceType 1); invalid otherwise. */
    juce::ValueTree itemTree;
    /** The http URL the sound streams from; empty for local files. */
    juce::String url;
    /** In/out points or pitch changed and not yet stored (spot-list sounds only). */
    bool pendingEdit = false;
    /** This sound has been handed to the play history already. */
    bool auditionLogged = false;

    /** The record as a "sound" tree: its paths, ids and url as properties, the metadata as XML
        property-list bytes (only with a dictionary), and copies of the regions and ident trees. */
    juce::ValueTree toSoundTree() const;
    /** Reads such a tree back into this record; what the tree lacks keeps its value. An invalid
        tree changes nothing, a tree of another type neither (an assertion). Metadata bytes that
        are no property list give an empty dictionary; a metadata property that holds no bytes
        is an assertion and keeps the old metadata. The "regions" and "ident" children, by type,
        replace the record's when present. */
    void restoreFromSoundTree (const juce::ValueTree& tree);
};
