#pragma once

#include "QLJuce.h"

/** The plug-in panel's "EDITOR" switch: a gradient toggle with the word drawn in the tiny pixel
    face, centred; colours from the drawable button colour ids (background 0x1004011 / 0x1004012,
    text 0x1004010 / 0x1004013, off / on). */
class QLFreeTypeToggleButton : public juce::Button
{
public:
    explicit QLFreeTypeToggleButton (const juce::String& name);

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    const juce::Path& getTextPath() const noexcept  { return textPath; }
    int getTextWidth() const noexcept                { return textWidth; }

private:
    juce::Path textPath;
    int textWidth = 0;
};
