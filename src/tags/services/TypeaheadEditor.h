#pragma once

#include "QLJuce.h"

/** A text editor that will offer type-ahead suggestions from the tag lists (the "edit" widget
    with "autocomplete" of script-built panels and the tag fields use it). For now it is the
    editor itself: its text can be set, with or without a change message, and read, and callers
    that walk the focus reach the inner editor. Owned by the panel that shows it. */
class TypeaheadEditor : public juce::Component
{
public:
    /** The flag asks for suggestions to be shown as the user types. */
    explicit TypeaheadEditor (bool suggestWhileTyping);

    void setText (const juce::String& text, bool sendChangeMessage);
    juce::String getText() const;
    juce::TextEditor& getEditor() noexcept  { return editor; }

    void resized() override;

private:
    juce::TextEditor editor;
    bool suggest;

    JUCE_DECLARE_NON_COPYABLE (TypeaheadEditor)
};
