#pragma once

#include "QLJuce.h"

/**
    The small modal form that asks for a marker's name: a caption, one line of text, Cancel and
    OK. The overview container shows it in a title-bar window inside itself when a marker is
    created or renamed, runs it modally and deletes it afterwards. OK or Return gives the typed
    text as it stands (spaces too); Cancel, Escape or a click elsewhere while it is modal gives
    an empty text, which callers take as "no change".
*/
class QLMarkerPrompt : public juce::Component,
                       private juce::Button::Listener,
                       private juce::TextEditor::Listener
{
public:
    QLMarkerPrompt();
    ~QLMarkerPrompt() override;

    /** Puts the text into the editor (with change notification). */
    void setMarkerName (const juce::String& text);
    void selectName();
    /** Runs the modal loop until the form closes; the text when it closed with OK. */
    juce::String runForName();

    juce::TextEditor& getEditor() noexcept  { return editor; }
    juce::Button& getOkButton() noexcept    { return okButton; }
    juce::Button& getCancelButton() noexcept  { return cancelButton; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void inputAttemptWhenModal() override;

private:
    void buttonClicked (juce::Button* button) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;

    juce::Label caption;
    juce::TextEditor editor;
    juce::TextButton cancelButton { "Cancel" }, okButton { "OK" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QLMarkerPrompt)
};
