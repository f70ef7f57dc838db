#pragma once

#include "QLJuce.h"

#include <functional>

/**
    The small prompt (300 x 100) that asks for the name of a search to save. OK or Return checks
    the name against the saved searches: an existing one is replaced only after "Saved Search
    Exists" was confirmed; the name then goes to onName and the prompt closes its call-out box.
    Cancel and Escape only close it. While the user types, a name that exists is marked.

    Shown in a call-out box that owns it. Message thread only.
*/
class PromptForName : public juce::Component,
                      private juce::TextEditor::Listener,
                      private juce::Button::Listener
{
public:
    explicit PromptForName (juce::ValueTree searches);
    ~PromptForName() override;

    /** The chosen name; unset does nothing. */
    std::function<void (const juce::String&)> onName;

    juce::TextEditor& getEditor() noexcept  { return editor; }
    /** Whether the text as typed names an existing saved search. */
    bool isMarkedAsExisting() const noexcept  { return markedExisting; }

    /** What OK and Return do. */
    void accept();
    /** What Cancel and Escape do. */
    void cancel();

    void paint (juce::Graphics&) override;
    void resized() override;
    /** Hands the editor the keyboard focus once the call-out box shows the prompt. */
    void parentHierarchyChanged() override;

private:
    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override  { accept(); }
    void textEditorEscapeKeyPressed (juce::TextEditor&) override  { cancel(); }
    void buttonClicked (juce::Button*) override;
    void close();

    juce::ValueTree searches;
    juce::TextEditor editor { "name" };
    juce::TextButton okButton { "OK" }, cancelButton { "Cancel" };
    bool markedExisting = false;

    JUCE_DECLARE_NON_COPYABLE (PromptForName)
};
