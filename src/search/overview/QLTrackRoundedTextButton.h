#pragma once

#include "QLJuce.h"

/**
    One leg's toggle in the channel picker of the additional overview strip: a rounded pill
    with the leg's label, yellow while chosen. Its "id" property is the leg's index. The label
    is bold at 13 points, or 10 in compact mode (files of more than six channels); it is laid
    out once, and the picker sizes the toggle from the glyphs' box. It never takes the keyboard
    focus. Owned by the picker.
*/
class QLTrackRoundedTextButton : public juce::Button
{
public:
    QLTrackRoundedTextButton (const juce::String& label, bool compact);
    ~QLTrackRoundedTextButton() override;

    const juce::Font& getFont() const noexcept  { return font; }
    /** The laid-out label's bounding box (x 0, baseline at the font's ascent). */
    juce::Rectangle<float> getGlyphBox() const noexcept  { return glyphBox; }

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    juce::String label;
    juce::Font font;
    juce::GlyphArrangement glyphs;
    juce::Rectangle<float> glyphBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QLTrackRoundedTextButton)
};
