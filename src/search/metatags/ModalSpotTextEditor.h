#pragma once

#include "QLJuce.h"

#include <functional>

/** The rename editor of a metatag row: a text editor that, while modal, reports a click anywhere
    outside it through `onClickOutside` (the row treats that like Return). Owned by the row. */
class ModalSpotTextEditor : public juce::TextEditor
{
public:
    explicit ModalSpotTextEditor (const juce::String& name = "rename");

    std::function<void()> onClickOutside;

    void inputAttemptWhenModal() override;

private:
    JUCE_DECLARE_NON_COPYABLE (ModalSpotTextEditor)
};
