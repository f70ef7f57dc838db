/*
 * Renames one node of the saved-search tree in place. The constructor fills the editor with the
 * node's present "source"; accept looks for another child of the same parent with the new name,
 * asks if there is one, and then edits the tree directly. Every route through accept and cancel
 * ends in close.
 */
#include "search/PromptForReName.h"

#include "platform/alerts/QLAlertPresenter.h"

PromptForReName::PromptForReName (juce::ValueTree node)
    : search (node)
{
    editor.setMultiLine (false);
    editor.setText (search.getProperty ("source").toString(), false);
    // With the old name selected on focus, typing replaces it at once.
    editor.setSelectAllWhenFocused (true);
    editor.addListener (this);
    addAndMakeVisible (editor);

    okButton.setButtonText (juce::translate ("OK"));
    cancelButton.setButtonText (juce::translate ("Cancel"));
    for (auto* button : { &okButton, &cancelButton })
    {
        button->addListener (this);
        addAndMakeVisible (button);
    }
    setSize (300, 100);
}

PromptForReName::~PromptForReName()
{
    editor.removeListener (this);
}

void PromptForReName::accept()
{
    const auto name = editor.getText();
    // The parent is fetched now, not at construction, so a search removed while the prompt was
    // open has no valid parent and nothing is renamed.
    auto searches = search.getParent();

    // An empty name would leave a search nobody can tell apart; it counts as Cancel.
    if (name.isNotEmpty() && searches.isValid())
    {
        // The node itself is left out of the comparison, so confirming an unchanged name asks
        // nothing. The match is only remembered here, because removing a child inside the loop
        // would disturb the iteration.
        juce::ValueTree other;
        for (const auto& candidate : searches)
            if (candidate != search && candidate.getProperty ("source").toString() == name)
                other = candidate;

        // Names stay unique: the other search of that name goes, or nothing is renamed.
        if (! other.isValid()
            || QLAlertPresenter::askOkCancel ("Name Exists",
                                              "This will replace the previously saved item with this name.  Do you want to continue?"))
        {
            // Renaming "A" to "B" removes the old "B" first, then "A" takes the name and keeps its
            // other properties. The null undo manager means neither step can be undone.
            if (other.isValid())
                searches.removeChild (other, nullptr);
            search.setProperty ("source", name, nullptr);
        }
    }
    close();
}

void PromptForReName::cancel()
{
    close();
}

void PromptForReName::close()
{
    if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
        box->dismiss();
}

void PromptForReName::buttonClicked (juce::Button* button)
{
    if (button == &okButton)
        accept();
    else
        cancel();
}

void PromptForReName::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff323030));
}

void PromptForReName::resized()
{
    editor.setBounds (5, 10, getWidth() - 10, 25);
    okButton.setBounds (getWidth() - 55, getHeight() - 30, 50, 20);
    cancelButton.setBounds (getWidth() - 135, getHeight() - 30, 70, 20);
}

void PromptForReName::parentHierarchyChanged()
{
    if (isShowing() && ! editor.hasKeyboardFocus (false))
        editor.grabKeyboardFocus();
}
