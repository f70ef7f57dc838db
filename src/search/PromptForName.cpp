#include "search/PromptForName.h"

#include "platform/alerts/QLAlertPresenter.h"
#include "search/SavedSearchPromptParts.h"

PromptForName::PromptForName (juce::ValueTree tree)
    : searches (tree)
{
    setUpSavedSearchPrompt (*this, nameLabel, warningLabel, editor, cancelButton, okButton, "Name");
    setSize (300, 100);
}

PromptForName::~PromptForName()
{
    editor.removeListener (this);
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

    if (indexOfSearch (name) != -1
        && ! QLAlertPresenter::askOkCancel ("Saved Search Exists",
                                            "This will replace the previously saved version.  Do you want to continue?"))
        return;

    resultCallback (name);
}

void PromptForName::textEditorTextChanged (juce::TextEditor&)
{
    // An emptied field keeps the last warning: it says nothing about a name yet.
    const auto text = editor.getText();
    if (text.isNotEmpty())
        warningLabel.setVisible (indexOfSearch (text) != -1);
}

void PromptForName::textEditorReturnKeyPressed (juce::TextEditor&)
{
    accept();
    dismissEnclosingCallOut (this);
}

void PromptForName::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    dismissEnclosingCallOut (this);
}

void PromptForName::buttonClicked (juce::Button* button)
{
    if (button == &okButton)
        accept();
    dismissEnclosingCallOut (this);
}

void PromptForName::paint (juce::Graphics& g)
{
    paintSavedSearchPrompt (g, getLocalBounds());
}

void PromptForName::resized()
{
    layOutSavedSearchPrompt (getWidth(), nameLabel, warningLabel, editor, cancelButton, okButton);
}

void PromptForName::parentHierarchyChanged()
{
    if (isShowing() && ! editor.hasKeyboardFocus (false))
        editor.grabKeyboardFocus();
}
