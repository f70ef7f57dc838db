#pragma once

#include "QLJuce.h"

/**
    The small prompt (300 x 100) that renames one saved search: OK or Return sets its "source"
    to the text; when another search has that name already, "Name Exists" is asked first and,
    confirmed, the other search goes. The prompt then closes its call-out box; Cancel and Escape
    only close it.

    Shown in a call-out box that owns it. Message thread only.
*/
class PromptForReName : public juce::Component,
                        private juce::TextEditor::Listener,
                        private juce::Button::Listener
{
public:
    explicit PromptForReName (juce::ValueTree search);
    ~PromptForReName() override;

    juce::TextEditor& getEditor() noexcept  { return editor; }

    void accept();
    void cancel();

    void paint (juce::Graphics&) override;
    void resized() override;
    /** Hands the editor the keyboard focus once the call-out box shows the prompt. */
    void parentHierarchyChanged() override;

private:
    void textEditorReturnKeyPressed (juce::TextEditor&) override  { accept(); }
    void textEditorEscapeKeyPressed (juce::TextEditor&) override  { cancel(); }
    void buttonClicked (juce::Button*) override;
    void close();

    juce::ValueTree search;
    juce::TextEditor editor { "name" };
    juce::TextButton okButton { "OK" }, cancelButton { "Cancel" };

    JUCE_DECLARE_NON_COPYABLE (PromptForReName)
};
