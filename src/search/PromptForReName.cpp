#include "search/PromptForReName.h"

#include "platform/alerts/QLAlertPresenter.h"
#include "search/SavedSearchPromptParts.h"

PromptForReName::PromptForReName (juce::ValueTree node)
    : search (node)
{
    setUpSavedSearchPrompt (*this, nameLabel, warningLabel, editor, cancelButton, okButton, "Rename");
    editor.setText (search.getProperty ("source").toString(), true);
    editor.selectAll();
    setSize (300, 100);
}

PromptForReName::~PromptForReName()
{
    editor.removeListener (this);
}

int PromptForReName::indexOfOtherSearch (const juce::String& name) const
{
    const auto searches = search.getParent();
    for (int i = 0; i < searches.getNumChildren(); ++i)
    {
        const auto candidate = searches.getChild (i);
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

void PromptForReName::textEditorTextChanged (juce::TextEditor&)
{
    const auto text = editor.getText();
    if (text.isNotEmpty())
        warningLabel.setVisible (indexOfOtherSearch (text) != -1);
}

void PromptForReName::textEditorReturnKeyPressed (juce::TextEditor&)
{
    rename();
    dismissEnclosingCallOut (this);
}

void PromptForReName::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    dismissEnclosingCallOut (this);
}

void PromptForReName::buttonClicked (juce::Button* button)
{
    if (button == &okButton)
        rename();
    dismissEnclosingCallOut (this);
}

void PromptForReName::paint (juce::Graphics& g)
{
    paintSavedSearchPrompt (g, getLocalBounds());
}

void PromptForReName::resized()
{
    layOutSavedSearchPrompt (getWidth(), nameLabel, warningLabel, editor, cancelButton, okButton);
}

void PromptForReName::parentHierarchyChanged()
{
    if (isShowing() && ! editor.hasKeyboardFocus (false))
        editor.grabKeyboardFocus();
}

void showRenamePrompt (juce::Component& panel, juce::ValueTree search)
{
    auto prompt = std::make_unique<PromptForReName> (search);
    prompt->setSize (300, 100);
    launchSavedSearchPrompt (panel, std::move (prompt));
}
