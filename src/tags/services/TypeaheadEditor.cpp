/*
 * Wraps a plain text editor that fills the component; text calls go straight to it, and the
 * suggestion flag is only stored.
 */
#include "tags/services/TypeaheadEditor.h"

TypeaheadEditor::TypeaheadEditor (bool suggestWhileTyping) : suggest (suggestWhileTyping)
{
    addAndMakeVisible (editor);
}

void TypeaheadEditor::setText (const juce::String& text, bool sendChangeMessage)
{
    editor.setText (text, sendChangeMessage);
}

juce::String TypeaheadEditor::getText() const
{
    return editor.getText();
}

void TypeaheadEditor::resized()
{
    editor.setBounds (getLocalBounds());
}
