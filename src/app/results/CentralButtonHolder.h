#pragma once

#include "QLJuce.h"

#include <memory>

/**
    The cell of the numeric search column: holds one button of a fixed size in the vertical
    middle of the cell and tags it with the record's value under the property "qlint". The
    holder is made for every record with a positive value, but the button is given to it (by
    whoever offers that search); until then the cell stays empty and nothing touches a button.
*/
class CentralButtonHolder : public juce::Component
{
public:
    CentralButtonHolder() = default;

    /** Takes the button (a child from now on) and its size. */
    void setButton (std::unique_ptr<juce::Button> newButton, int width, int height);
    juce::Button* getButton() const noexcept  { return button.get(); }

    void setValue (int value);
    void resized() override;

private:
    std::unique_ptr<juce::Button> button;
    int buttonWidth = 0, buttonHeight = 0;

    JUCE_DECLARE_NON_COPYABLE (CentralButtonHolder)
};
