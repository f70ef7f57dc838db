#pragma once

#include "search/saved/SavedSearchPrompt.h"

/**
    The small prompt (300 x 100) that renames one saved search, its editor filled with the
    current name. "(NAME EXISTS!)" shows while the text names another saved search (exact
    case). OK or Return asks "Name Exists" first when it does and, confirmed, removes that other
    search; the edited search then takes the name and keeps its place. Cancel, Escape and a
    declined box change nothing. The prompt then closes its call-out box. The rename is not
    undoable.

    Launched by showRenamePrompt in a call-out box that owns it. Message thread only.
*/
class PromptForReName : public SavedSearchPrompt
{
public:
    explicit PromptForReName (juce::ValueTree search);

    /** The index, among the edited search's siblings, of the first other search whose
        "source" is exactly the name, or -1. */
    int indexOfOtherSearch (const juce::String& name) const;
    /** OK's work without the closing. */
    void rename();

protected:
    void commit() override                                      { rename(); }
    bool isMarkedName (const juce::String& name) const override  { return indexOfOtherSearch (name) != -1; }

private:
    juce::ValueTree search;
    juce::UndoManager* undoManager = nullptr;   // stays null: a rename cannot be undone

    JUCE_DECLARE_NON_COPYABLE (PromptForReName)
};

/** Shows a rename prompt (300 x 100) for one saved search over the panel's top-level window. */
void showRenamePrompt (juce::Component& panel, juce::ValueTree search);
