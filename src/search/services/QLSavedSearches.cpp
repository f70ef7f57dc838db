/*
 * Appends named searches to the tree, each request stored as one line of JSON text.
 */
#include "search/services/QLSavedSearches.h"

void QLSavedSearches::addSearch (const juce::String& name, const juce::var& request)
{
    if (name.isEmpty())
        return;

    // Names are not compared, so a repeated name gives a second child.
    juce::ValueTree search ("search");
    search.setProperty ("name", name, nullptr);
    search.setProperty ("request", juce::JSON::toString (request, true), nullptr);
    tree.appendChild (search, nullptr);
}
