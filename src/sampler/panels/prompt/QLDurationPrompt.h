#pragma once

#include "QLJuce.h"

#include <functional>
#include <memory>

/**
    The small form in which the user types a timeline duration: "Duration:", an editor that takes
    only digits from the keyboard, Cancel (Escape) and OK (Return). OK and Return give the text as
    a number, Cancel and Escape -1, each through onDurationEntered when it is set. It never closes
    itself; its owner decides. Message thread only.
*/
class QLDurationPrompt : public juce::Component,
                         public juce::Button::Listener,
                         public juce::TextEditor::Listener
{
public:
    QLDurationPrompt();
    ~QLDurationPrompt() override;

    std::function<void (float)> onDurationEntered;

    /** The editor's text as a number; -1 without an editor. */
    float getDuration() const;

    juce::TextEditor* getEditor() const noexcept    { return editor.get(); }
    juce::TextButton* getOkButton() const noexcept  { return okButton.get(); }
    juce::TextButton* getCancelButton() const noexcept  { return cancelButton.get(); }
    juce::Label* getLabel() const noexcept          { return label.get(); }

    void paint (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;
    void buttonClicked (juce::Button*) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;

private:
    void deliver (float duration);

    juce::TextEditor::LengthAndCharacterRestriction inputFilter { -1, "0123456789" };
    std::unique_ptr<juce::Label> label;
    std::unique_ptr<juce::TextEditor> editor;
    std::unique_ptr<juce::TextButton> cancelButton, okButton;

    JUCE_DECLARE_WEAK_REFERENCEABLE (QLDurationPrompt)
    JUCE_DECLARE_NON_COPYABLE (QLDurationPrompt)
};
