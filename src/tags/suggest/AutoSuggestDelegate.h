#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

class QLCFDictionary;

/**
    What the suggestion controller (QLAutoSuggest) needs of whoever it suggests for: the query,
    the search text and the field's place and focus, and what a choice does. The order of the
    operations is part of the interface. The owner deletes the concrete object; the controller
    holds it as a plain pointer.

    getSuggestions runs on the controller's suggestion thread; every other call on the message
    thread.
*/
class AutoSuggestDelegate
{
public:
    /** A tree of type "suggestions": a child "playlists" (children with "name" and "recid") and
        a child "facets" (children with "field", their children with "value"); an invalid tree
        when there is nothing. */
    virtual juce::ValueTree getSuggestions (const juce::String& text) = 0;
    virtual boost::shared_ptr<QLCFDictionary> suggestFacetValues (const juce::String& text) = 0;
    virtual void facetChosen (const juce::String& field, const juce::String& value) = 0;
    virtual void playlistChosen (int recordId, const juce::String& name) = 0;
    virtual juce::String getSearchText() = 0;
    /** The pop-up's top-left corner on the screen. */
    virtual juce::Point<int> getPopupPosition (int numberOfRows) = 0;
    virtual bool searchFieldHasFocus() = 0;
    virtual void focusSearchField() = 0;

protected:
    ~AutoSuggestDelegate() = default;
};
