#pragma once

#include "QLJuce.h"

/** The look of the Tag to Database list's toggle buttons: a box inset by 4 pixels, orange when
    on and dark when off, outlined, with the button's text centred over it and a light shade
    while pressed or under the mouse. A button under 9 pixels high draws nothing. Each row that
    shows a toggle owns one. */
class ToggleLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool isMouseOver, bool isButtonDown) override;
};
