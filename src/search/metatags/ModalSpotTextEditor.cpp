/*
 * Replaces JUCE's default reaction to blocked input with an optional callback.
 */
#include "search/metatags/ModalSpotTextEditor.h"

ModalSpotTextEditor::ModalSpotTextEditor()
    : juce::TextEditor ("rename")
{
}

void ModalSpotTextEditor::inputAttemptWhenModal()
{
    if (onClickOutside != nullptr)
        onClickOutside();
}
