/*
 * Compares the typed name with the "source" property of each child of the saved-search tree, at
 * two moments. Each edit updates the outline colour as a hint, and accept repeats the comparison
 * to decide whether to ask before replacing. The prompt does not change the tree itself: the name
 * goes to onName, and the call-out box is then dismissed.
 */
#include "search/PromptForName.h"

#include "platform/alerts/QLAlertPresenter.h"

namespace
{
const juce::Colour promptBackground (0xff323030);
const juce::Colour promptExistingOutline (0xffff9800);
}

PromptForName::PromptForName (juce::ValueTree tree)
    : searches (tree)
{
    editor.setMultiLine (false);
    editor.setTextToShowWhenEmpty (juce::translate ("Name"), juce::Colours::grey);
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

PromptForName::~PromptForName()
{
    editor.removeListener (this);
}

// The comparison is exact, so "Jazz" and "jazz" are different names.
void PromptForName::textEditorTextChanged (juce::TextEditor&)
{
    bool exists = false;
    for (const auto& search : searches)
        exists = exists || search.getProperty ("source").toString() == editor.getText();

    // Colour and repaint are touched only when the answer flips, not on every keystroke.
    if (exists != markedExisting)
    {
        markedExisting = exists;
        // The normal colour is looked up on the prompt, not the editor, because the editor may
        // still carry the orange override.
        editor.setColour (juce::TextEditor::outlineColourId,
                          exists ? promptExistingOutline : findColour (juce::TextEditor::outlineColourId, false));
        editor.repaint();
    }
}

void PromptForName::accept()
{
    const auto name = editor.getText();
    bool exists = false;
    for (const auto& search : searches)
        exists = exists || search.getProperty ("source").toString() == name;

    // The question is asked only for an existing name. Declining it skips onName but still closes
    // the prompt.
    if (! exists || QLAlertPresenter::askOkCancel ("Saved Search Exists",
                                                   "This will replace the previously saved version.  Do you want to continue?"))
    {
        if (onName)
            onName (name);
    }
    close();
}

void PromptForName::cancel()
{
    close();
}

void PromptForName::close()
{
    // The call-out box deletes itself, and this prompt with it, once the message loop runs.
    if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
        box->dismiss();
}

void PromptForName::buttonClicked (juce::Button* button)
{
    if (button == &okButton)
        accept();
    else
        cancel();
}

void PromptForName::paint (juce::Graphics& g)
{
    g.fillAll (promptBackground);
}

void PromptForName::resized()
{
    // At 300 x 100 the editor spans x 5 to 295, Cancel 165 to 235 and OK 245 to 295.
    editor.setBounds (5, 10, getWidth() - 10, 25);
    okButton.setBounds (getWidth() - 55, getHeight() - 30, 50, 20);
    cancelButton.setBounds (getWidth() - 135, getHeight() - 30, 70, 20);
}

void PromptForName::parentHierarchyChanged()
{
    // A component can take the focus only while it is showing, so calls that come before the box
    // is on screen are passed over.
    if (isShowing() && ! editor.hasKeyboardFocus (false))
        editor.grabKeyboardFocus();
}
