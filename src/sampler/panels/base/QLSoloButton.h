#pragma once

#include "QLJuce.h"

/** A small text toggle of the panels (solo, mute and the like): toggles on mouse down, takes no
    keyboard focus, buffered to an image; text and background come from the drawable button
    colour ids 0x1004010 / 0x1004013 (text off / on) and 0x1004011 / 0x1004012 (background). */
class QLSoloButton : public juce::Button
{
public:
    QLSoloButton (const juce::String& name, const juce::String& text);

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};
