#pragma once

#include "QLJuce.h"

/** The lyrics inside the lyrics window's viewport: the text laid out as one block of centred
    lines (plain, 18 high, 0xffa8a3b0), drawn centred across the component. Its owner,
    QLJuceLyrics, lays it out again at the available width and sizes it to the text's height.
    Owned by that viewport. */
class LyricViewPortContent : public juce::Component
{
public:
    LyricViewPortContent();

    /** Replaces the text and lays it out at the current width. */
    void setText (const juce::String& text);
    /** Lays the text out again at this width. */
    void relayout (float width);

    juce::String getText() const  { return text.getText(); }
    int getLayoutWidth() const noexcept   { return layoutWidth; }
    int getLayoutHeight() const noexcept  { return layoutHeight; }

    void paint (juce::Graphics&) override;

private:
    juce::Colour textColour { 0xffa8a3b0 };
    juce::AttributedString text;
    juce::TextLayout layout;
    int layoutWidth = 0, layoutHeight = 0;

    JUCE_DECLARE_NON_COPYABLE (LyricViewPortContent)
};
