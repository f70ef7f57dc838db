/*
 * Forwards input blocked by the modal state to the callback, if one is set.
 */
#include "widgets/components/editors/ModalSpotTextEditor.h"

ModalSpotTextEditor::ModalSpotTextEditor (const juce::String& name)
    : juce::TextEditor (name)
{
}

void ModalSpotTextEditor::inputAttemptWhenModal()
{
    if (onClickOutside != nullptr)
        onClickOutside();
}
