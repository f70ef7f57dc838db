/*
 * Renames by writing the "source" property of the given node in place, after looking among its
 * siblings for another node with the new name.
 */
#include "search/saved/PromptForReName.h"

#include "platform/alerts/QLAlertPresenter.h"

PromptForReName::PromptForReName (juce::ValueTree node)
    : SavedSearchPrompt ("Rename"), search (node)
{
    editor.setText (search.getProperty ("source").toString(), true);
    editor.selectAll();
}

int PromptForReName::indexOfOtherSearch (const juce::String& name) const
{
    // A node without a parent gives an invalid tree with no children, so the result is -1 and the
    // rename goes ahead.
    const auto searches = search.getParent();
    for (int i = 0; i < searches.getNumChildren(); ++i)
    {
        const auto candidate = searches.getChild (i);
        // The comparison is by underlying node, not by contents, so keeping the current name is no
        // clash of the search with itself.
        if (candidate != search && candidate.getProperty ("source").toString() == name)
            return i;
    }
    return -1;
}

void PromptForReName::rename()
{
    const auto name = editor.getText();
    const int other = indexOfOtherSearch (name);

    // Names stay unique: the other search of that name goes, or nothing is renamed.
    if (other != -1)
    {
        if (! QLAlertPresenter::askOkCancel ("Name Exists",
                                             "This will replace the previously saved item with this name.  Do you want to continue?"))
            return;
        search.getParent().removeChild (other, undoManager);
    }

    search.setProperty ("source", name, undoManager);
}

void showRenamePrompt (juce::Component& panel, juce::ValueTree search)
{
    auto prompt = std::make_unique<PromptForReName> (search);
    // The launcher derives its target area from the prompt's height, so the size must be set
    // before the call.
    prompt->setSize (300, 100);
    launchSavedSearchPrompt (panel, std::move (prompt));
}
