#pragma once

#include "QLJuce.h"
#include "platform/files/QLSaveFailureNotice.h"

/**
    The saved searches: a tree "searches" with one child "search" per saved search, "source"
    its name and "data" its filter list as one-line JSON, in the order shown. Every change of
    the tree schedules one save into "savedsearches.xml" in the folder given at construction;
    destruction saves at once, so a change right before quitting is kept.

    Owned by the application controller from its construction to its destruction; the
    saved-search panel and the rename prompt edit the shared tree directly. Message thread only.
*/
class QLSavedSearches : private juce::ValueTree::Listener,
                        private juce::AsyncUpdater
{
public:
    static constexpr const char* fileName = "savedsearches.xml";

    /** A store that keeps its searches in memory only (no folder). */
    QLSavedSearches();
    /** Reads "savedsearches.xml" from the folder when it parses; an empty list otherwise. */
    explicit QLSavedSearches (const juce::File& supportFolder);
    ~QLSavedSearches() override;

    juce::ValueTree getSearchesTree() const  { return tree; }
    juce::ValueTree getTree() const          { return tree; }

    /** Saves the filter list under the name: an existing name keeps its place and gets the new
        filters, a new name goes to the top. Through the store's undo manager. */
    virtual void addSearch (const juce::String& name, const juce::var& filterList);
    /** The index of the first search of exactly that name, -1 when none. */
    int indexOfSearch (const juce::String& name) const;

    /** Writes the tree over "savedsearches.xml" through the checked writer, so the old file
        stays whole until the new one is. False when it could not be written (nothing is written
        without a folder); the first of a run of failed saves is shown as "Write Error". */
    bool save();

    juce::UndoManager& getUndoManager() noexcept  { return undoManager; }
    juce::File getFile() const;

private:
    void handleAsyncUpdate() override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override  { triggerAsyncUpdate(); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override             { triggerAsyncUpdate(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override      { triggerAsyncUpdate(); }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override              { triggerAsyncUpdate(); }
    void valueTreeRedirected (juce::ValueTree&) override                               { triggerAsyncUpdate(); }

    juce::File folder;
    juce::ValueTree tree { "searches" };
    juce::UndoManager undoManager;
    QLSaveFailureNotice saveFailure { "The saved searches" };

    JUCE_DECLARE_NON_COPYABLE (QLSavedSearches)
};
