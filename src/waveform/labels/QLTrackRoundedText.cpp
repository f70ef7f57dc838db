/*
 * Lays a channel's name out once as glyphs and, at each paint, only shifts that fixed arrangement
 * to the middle of a rounded plate, so the owner may give the label any size.
 */
#include "waveform/labels/QLTrackRoundedText.h"

namespace
{
    constexpr int trackLabelTextColourId = 0x2000030;
    constexpr int trackLabelFillColourId = 0x2000031;
}

QLTrackRoundedText::QLTrackRoundedText (const juce::String& labelText)
    : text (labelText), font (13.0f, juce::Font::bold)
{
    setWantsKeyboardFocus (false);

    // Laid out once: the text never changes, and the owner sizes the plate from these bounds.
    glyphs.addLineOfText (font, text, 0.0f, font.getAscent());
    glyphBounds = glyphs.getBoundingBox (0, -1, true);
}

void QLTrackRoundedText::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    juce::Path plate;
    plate.addRoundedRectangle (0.5f, 0.5f, w - 2.0f, h - 2.0f, 4.0f);

    const auto fill = findColour (trackLabelFillColourId, true);
    g.setColour (fill.withMultipliedAlpha (0.8f));
    g.fillPath (plate);

    g.setColour (findColour (trackLabelTextColourId, true));
    // The 2 pixels the plate leaves free are taken off here too: a text 40 wide on a label 70 wide
    // moves right by (70 - 2 - 40) / 2 = 14.
    glyphs.draw (g, juce::AffineTransform::translation ((w - 2.0f - glyphBounds.getWidth()) / 2.0f,
                                                        (h - 2.0f - glyphBounds.getHeight()) / 2.0f));
}
