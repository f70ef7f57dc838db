#pragma once

#include "QLJuce.h"

/**
    The saved searches: a tree "savedsearches" with one child "search" per saved search, holding
    its name and its request (the filter row's merged request, as JSON text). The saved-search
    panel shows the tree and follows its changes. Owned by the application controller from its
    construction to its destruction; message thread only.
*/
class QLSavedSearches
{
public:
    QLSavedSearches() = default;
    virtual ~QLSavedSearches() = default;

    juce::ValueTree getTree() const  { return tree; }

    /** Adds a saved search at the end; an empty name adds nothing. */
    virtual void addSearch (const juce::String& name, const juce::var& request);

private:
    juce::ValueTree tree { "savedsearches" };

    JUCE_DECLARE_NON_COPYABLE (QLSavedSearches)
};
