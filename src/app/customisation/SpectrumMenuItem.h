#pragma once

#include "QLJuce.h"

/** One entry of the spectrum chit's menu: 110 x 20 pixels of its colour, framed in light blue
    while the mouse is over it; a click closes the menu with its id. Owned by the menu. */
class SpectrumMenuItem : public juce::PopupMenu::CustomComponent
{
public:
    SpectrumMenuItem (int id, juce::Colour colour);

    void getIdealSize (int& idealWidth, int& idealHeight) override;
    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;

    int getItemId() const noexcept  { return itemId; }

private:
    int itemId;
    juce::Colour colour;

    JUCE_DECLARE_NON_COPYABLE (SpectrumMenuItem)
};
