#pragma once

#include "search/saved/SavedSearchPrompt.h"

#include <functional>

/**
    The small prompt (300 x 100) that asks for the name under which to save the current search.
    While the user types, "(NAME EXISTS!)" shows whenever the text names a saved search (exact
    case). OK or Return asks "Saved Search Exists" first when the name is taken, then hands the
    name to resultCallback (the panel does the saving and replacing); Cancel and Escape do
    nothing more. Either way the prompt then closes its call-out box.

    Launched by the saved-search panel in a call-out box that owns it. Message thread only.
*/
class PromptForName : public SavedSearchPrompt
{
public:
    explicit PromptForName (juce::ValueTree searches);

    /** Receives the accepted name (possibly empty); unset, OK does nothing but close. */
    std::function<void (const juce::String&)> resultCallback;

    /** The index of the first saved search whose "source" is exactly the name, or -1. */
    int indexOfSearch (const juce::String& name) const;
    /** OK's work without the closing: confirms a replacement, then calls resultCallback. */
    void accept();

protected:
    void commit() override                                      { accept(); }
    bool isMarkedName (const juce::String& name) const override  { return indexOfSearch (name) != -1; }

private:
    juce::ValueTree searches;

    JUCE_DECLARE_NON_COPYABLE (PromptForName)
};
