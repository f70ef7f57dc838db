#pragma once

#include "QLJuce.h"
#include "tags/suggest/AutoSuggestDelegate.h"

#include <atomic>

class QLDatabaseController;
class SearchBox;

/**
    The suggestion delegate of the main window's search box: suggestions come from the current
    database controller, and a choice becomes the search's only filter pill (a facet value also
    the side panel's only filter), through the application controller's hooks.

    The main content owns it, with the search box it is made for, and hands it every new
    database controller. The controller pointer is read on the suggestion thread, so it is held
    atomically; the old controller stays alive through a change because the content dismisses
    the suggestions first, which waits for a running query.
*/
class VantorSuggestDelegate : public AutoSuggestDelegate
{
public:
    explicit VantorSuggestDelegate (SearchBox* searchBox);
    virtual ~VantorSuggestDelegate() = default;

    void setDatabaseController (QLDatabaseController* controller);
    QLDatabaseController* getDatabaseController() const noexcept  { return database.load(); }

    juce::ValueTree getSuggestions (const juce::String& text) override;
    boost::shared_ptr<QLCFDictionary> suggestFacetValues (const juce::String& text) override;
    void facetChosen (const juce::String& field, const juce::String& value) override;
    void playlistChosen (int recordId, const juce::String& name) override;
    juce::String getSearchText() override;
    juce::Point<int> getPopupPosition (int numberOfRows) override;
    bool searchFieldHasFocus() override;
    void focusSearchField() override;

    static juce::var facetPill (const juce::String& field, const juce::String& value);
    static juce::var playlistPill (int recordId, const juce::String& name);

private:
    std::atomic<QLDatabaseController*> database { nullptr };
    SearchBox* searchBox;

    JUCE_DECLARE_NON_COPYABLE (VantorSuggestDelegate)
};
