/*
 * Pairs a toggle with a text editor in one row and switches the toggle on as soon as the text
 * changes.
 */
#include "scripting/ui/dialogs/ToggleEditor.h"

ToggleEditor::ToggleEditor (const juce::String& name, const juce::String& text, bool toggled)
    : juce::Component (name), editor (name)
{
    toggle.setToggleState (toggled, juce::dontSendNotification);
    // The false suppresses the change message, so initial text does not switch on a row created as
    // off.
    editor.setText (text, false);
    editor.addListener (this);
    addAndMakeVisible (toggle);
    addAndMakeVisible (editor);
}

ToggleEditor::~ToggleEditor()
{
    editor.removeListener (this);
}

void ToggleEditor::resized()
{
    toggle.setBounds (0, 0, 30, 30);
    editor.setBounds (40, 0, getWidth() - 40, getHeight());
}

void ToggleEditor::textEditorTextChanged (juce::TextEditor&)
{
    // Works one way: clearing the text leaves the toggle on.
    if (! toggle.getToggleState())
        toggle.setToggleState (true, juce::sendNotification);
}
