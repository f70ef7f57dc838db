#pragma once

#include "QLJuce.h"

#include <functional>

/** An in-place rename editor (metatag rows, the Tag to Database list): a text editor that,
    while modal, reports a click anywhere outside it through `onClickOutside` (its owner treats
    that like Return). Owned by the row or panel that renames. */
class ModalSpotTextEditor : public juce::TextEditor
{
public:
    explicit ModalSpotTextEditor (const juce::String& name = "rename");

    std::function<void()> onClickOutside;

    void inputAttemptWhenModal() override;

private:
    JUCE_DECLARE_NON_COPYABLE (ModalSpotTextEditor)
};
