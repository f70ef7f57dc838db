#pragma once

#include "QLJuce.h"

/**
    One track label of the overview: a small rounded plate with a channel's name, drawn over the
    right edge of that channel's lane. Its colours come from the overview's two colour ids on
    the label or its ancestors (the overview area sets them on the overlay): the text in the
    waveform colour, the plate in the background colour at 0.8 of its alpha. Owned by
    `TrackLabels`, which sizes it from `getGlyphWidth`.
*/
class QLTrackRoundedText : public juce::Component
{
public:
    explicit QLTrackRoundedText (const juce::String& text);

    const juce::String& getText() const noexcept  { return text; }
    /** Width of the laid-out text (bold, 13 high), without the plate's margins. */
    float getGlyphWidth() const noexcept           { return glyphBounds.getWidth(); }
    float getGlyphHeight() const noexcept          { return glyphBounds.getHeight(); }

    void paint (juce::Graphics& g) override;

private:
    juce::String text;
    juce::Font font;
    juce::GlyphArrangement glyphs;
    juce::Rectangle<float> glyphBounds;

    JUCE_DECLARE_NON_COPYABLE (QLTrackRoundedText)
};
