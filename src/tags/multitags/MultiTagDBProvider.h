#pragma once

#include "QLJuce.h"

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

/**
    The calls through which the tag browser reads the tags of the open library. The application
    controller fills one per wiring and hands it, shared, to the browser, which keeps it until it
    is given another. Either the calls run over the library's multi-tag file (QLMultiTagsDB) and
    hasLocalTags is true, or they go to the database controller's own tag operations and the
    calls that only the file can answer stay empty. Every member may be empty.
*/
struct MultiTagDBProvider
{
    /** The library's name (bound only over the database controller). */
    boost::function<juce::String()> databaseName;
    /** Fills the tree with every family and tag. */
    boost::function<void (juce::var& tree)> loadTree;
    /** The number of records that carry the selection (within the current results). */
    boost::function<int (const juce::var& selection)> countRecords;
    /** Makes the ids the main window's result list. */
    boost::function<void (juce::BigInteger* ids, bool order)> showRecords;
    /** Searches the library for the selection itself (used without local tags). */
    boost::function<void (const juce::var& selection)> searchTags;
    /** Fills the tree with the families and tags still possible together with the selection. */
    boost::function<void (const juce::var& selection, juce::var& tree)> loadTreeForSelection;
    /** The ids that carry the selection, within the current results. */
    boost::function<boost::shared_ptr<juce::BigInteger> (const juce::var& selection)> recordIdsForSelection;
    /** The tags of a tree that match a typed text. */
    boost::function<juce::var (const juce::var& tree, const juce::String& text)> suggestTags;
    /** Hands a clicked tag to the main window's filter row. */
    boost::function<void (const juce::var& tag)> tagClicked;
    /** Rebuilds the multi-tag file and gives the browser a new provider. */
    boost::function<void()> rebuild;
    /** True when the calls run over a loaded multi-tag file. */
    bool hasLocalTags = false;
};
