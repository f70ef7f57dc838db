/*
 * Draws a toggle button whose label is measured and laid out once, in the constructor. Painting
 * then only picks colours from the toggle and highlight states and moves the finished glyphs into
 * place. A later setButtonText therefore does not change the label on screen.
 */
#include "search/overview/QLTrackRoundedTextButton.h"

QLTrackRoundedTextButton::QLTrackRoundedTextButton (const juce::String& text, bool compact)
    : juce::Button (text), label (text),
      font (compact ? 10.0f : 13.0f, juce::Font::bold)
{
    setButtonText (text);
    setWantsKeyboardFocus (false);
    glyphs.addLineOfText (font, label, 0.0f, font.getAscent());
    // -1 takes the glyphs to the end of the line, and true counts spaces too.
    glyphBox = glyphs.getBoundingBox (0, -1, true);
}

QLTrackRoundedTextButton::~QLTrackRoundedTextButton() = default;

void QLTrackRoundedTextButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    // One pixel is kept free on each side, so the outline, centred on the pill's edge, is not
    // clipped.
    const float w = (float) getWidth() - 2.0f, h = (float) getHeight() - 2.0f;
    juce::Path pill;
    pill.addRoundedRectangle (1.0f, 1.0f, w, h, 8.0f);

    if (getToggleState())
        g.setColour (juce::Colours::yellow.withMultipliedAlpha (highlighted ? 1.0f : 0.4f));
    else
        g.setColour (highlighted ? juce::Colour (0xffdee7f9) : juce::Colour (0xffdee7f9).darker (0.7f));
    g.fillPath (pill);

    if (highlighted)
    {
        g.setColour (juce::Colour (0xffa3bcee));
        g.strokePath (pill, juce::PathStrokeType (1.0f));
    }

    g.setColour (juce::Colours::black);
    glyphs.draw (g, juce::AffineTransform::translation ((w - glyphBox.getWidth()) / 2.0f, (h - glyphBox.getHeight()) / 2.0f));
}
