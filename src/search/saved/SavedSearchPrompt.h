#pragma once

#include "QLJuce.h"

#include <memory>

/**
    What the two saved-search name prompts (PromptForName, PromptForReName) share: the name
    label ("<caption>:"), the hidden red warning "(NAME EXISTS!)", the single-line editor, and
    "Cancel" (Escape) and "OK" (Return), which never take the keyboard focus; the light grey
    rounded background and the layout. While the user types, the warning shows whenever the
    text is a name the prompt marks (an emptied field keeps the last warning: it says nothing
    about a name yet). OK and Return commit and then close the enclosing call-out box; Cancel
    and Escape only close it.

    A prompt lives in a call-out box that owns it. Message thread only.
*/
class SavedSearchPrompt : public juce::Component,
                          public juce::Button::Listener,
                          public juce::TextEditor::Listener
{
public:
    ~SavedSearchPrompt() override;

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

protected:
    explicit SavedSearchPrompt (const juce::String& caption);

    /** The work of OK and Return, before the prompt closes. */
    virtual void commit() = 0;
    /** Whether the warning marks this (non-empty) name. */
    virtual bool isMarkedName (const juce::String& name) const = 0;

    juce::TextEditor editor { "name" };

private:
    juce::Label nameLabel, warningLabel;
    juce::TextButton cancelButton { "Cancel" }, okButton { "OK" };

    JUCE_DECLARE_NON_COPYABLE (SavedSearchPrompt)
};

/** Closes the nearest call-out box above the component (which then deletes its content on a
    later turn of the message loop); does nothing when there is none. */
void dismissEnclosingCallOut (juce::Component* component);

/** Shows a saved-search name prompt in a call-out box over the panel's top-level window,
    pointing at the band 30 pixels below the panel's top, as wide as the panel and as high as
    the prompt. The call-out box owns the prompt. */
void launchSavedSearchPrompt (juce::Component& panel, std::unique_ptr<juce::Component> prompt);
