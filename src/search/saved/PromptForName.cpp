/*
 * Looks the typed name up among the children of the tree, which is only read here, and passes it
 * on through the callback.
 */
#include "search/saved/PromptForName.h"

#include "platform/alerts/QLAlertPresenter.h"

PromptForName::PromptForName (juce::ValueTree tree)
    : SavedSearchPrompt ("Name"), searches (tree)
{
}

int PromptForName::indexOfSearch (const juce::String& name) const
{
    for (int i = 0; i < searches.getNumChildren(); ++i)
        if (searches.getChild (i).getProperty ("source").toString() == name)
            return i;
    return -1;
}

void PromptForName::accept()
{
    if (! resultCallback)
        return;

    const auto name = editor.getText();

    // Declining skips the callback, yet the prompt still closes, since the base class dismisses
    // the box after commit() whatever happened in it.
    if (indexOfSearch (name) != -1
        && ! QLAlertPresenter::askOkCancel ("Saved Search Exists",
                                            "This will replace the previously saved version.  Do you want to continue?"))
        return;

    resultCallback (name);
}
