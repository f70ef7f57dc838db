#pragma once

#include "QLJuce.h"

/** Draws toggle buttons as radio buttons: a light grey glass sphere with a black dot when
    ticked. Deliberately on JUCE's V2 look rather than the program's base, so the custom default
    typeface does not apply. The dialogs with mutually exclusive toggles each own one. */
class QLRadioLookAndFeel : public juce::LookAndFeel_V2
{
public:
    QLRadioLookAndFeel();

    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h,
                      bool ticked, bool isEnabled, bool isMouseOver, bool isButtonDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE (QLRadioLookAndFeel)
};
