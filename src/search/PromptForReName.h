#pragma once

#include "QLJuce.h"

/**
    The small prompt (300 x 100) that renames one saved search, its editor filled with the
    current name. "(NAME EXISTS!)" shows while the text names another saved search (exact
    case). OK or Return asks "Name Exists" first when it does and, confirmed, removes that other
    search; the edited search then takes the name and keeps its place. Cancel, Escape and a
    declined box change nothing. The prompt then closes its call-out box. The rename is not
    undoable.

    Launched by showRenamePrompt in a call-out box that owns it. Message thread only.
*/
class PromptForReName : public juce::Component,
                        public juce::Button::Listener,
                        public juce::TextEditor::Listener
{
public:
    explicit PromptForReName (juce::ValueTree search);
    ~PromptForReName() override;

    /** The index, among the edited search's siblings, of the first other search whose
        "source" is exactly the name, or -1. */
    int indexOfOtherSearch (const juce::String& name) const;
    /** OK's work without the closing. */
    void rename();

    juce::TextEditor& getEditor() noexcept         { return editor; }
    juce::Label& getWarningLabel() noexcept        { return warningLabel; }
    juce::TextButton& getOkButton() noexcept       { return okButton; }
    juce::TextButton& getCancelButton() noexcept   { return cancelButton; }

    void buttonClicked (juce::Button*) override;
    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;

    void paint (juce::Graphics&) override;
    void resized() override;
    /** Hands the editor the keyboard focus once the call-out box shows the prompt. */
    void parentHierarchyChanged() override;

private:
    juce::Label nameLabel, warningLabel;
    juce::TextEditor editor { "name" };
    juce::TextButton cancelButton { "Cancel" }, okButton { "OK" };
    juce::ValueTree search;
    juce::UndoManager* undoManager = nullptr;   // stays null: a rename cannot be undone

    JUCE_DECLARE_NON_COPYABLE (PromptForReName)
};

/** Shows a rename prompt (300 x 100) for one saved search over the panel's top-level window. */
void showRenamePrompt (juce::Component& panel, juce::ValueTree search);
