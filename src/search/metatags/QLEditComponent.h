#pragma once

#include "QLJuce.h"

#include <memory>

class ModalSpotTextEditor;

/** The row of both metatag lists: draws the child's "name" and renames it in place with a modal
    editor. A rename ends with Return, a click outside the editor or the loss of the row's focus
    (the new name is kept when it is not empty and differs), or with Escape (the old name stays).
    Clicks on the row itself go to the list box. Owned by its list box; points at whichever tree
    child its row shows. */
class QLEditComponent : public juce::Component,
                        private juce::TextEditor::Listener
{
public:
    explicit QLEditComponent (const juce::ValueTree& child);
    ~QLEditComponent() override;

    void setChild (const juce::ValueTree& child);
    const juce::ValueTree& getChild() const noexcept  { return item; }

    /** Starts renaming: the editor over the whole row, its text selected, modal. */
    void showEditor();
    bool isRenaming() const noexcept  { return editor != nullptr; }
    /** The open rename editor, or null. */
    juce::TextEditor* getRenameEditor() const noexcept;

    /** Ends the rename, keeping the editor's text as the name when it is not empty and differs. */
    void commitEdit();

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;
    void commitUnlessFocused();

    juce::ValueTree item;
    std::unique_ptr<ModalSpotTextEditor> editor;

    JUCE_DECLARE_NON_COPYABLE (QLEditComponent)
};
