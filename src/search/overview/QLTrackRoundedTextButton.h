#pragma once

#include "QLJuce.h"

/**
    One channel's toggle in the channel picker of the additional overview strip: a rounded pill
    with the channel's name, yellow while chosen. Its "id" property is the channel's index. The
    text is bold at 13 points, or 10 for files of more than six channels. Owned by the picker.
*/
class QLTrackRoundedTextButton : public juce::Button
{
public:
    QLTrackRoundedTextButton (const juce::String& text, int channelCount);
    ~QLTrackRoundedTextButton() override;

    const juce::Font& getFont() const noexcept  { return font; }
    int getTextWidth() const noexcept   { return textWidth; }
    int getTextHeight() const noexcept  { return textHeight; }

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    juce::String text;
    juce::Font font;
    juce::GlyphArrangement glyphs;
    int textWidth = 0, textHeight = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QLTrackRoundedTextButton)
};
