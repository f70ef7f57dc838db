/*
 * Paints a pill in layers, each over the one before: the fill, then the outline, then the text
 * that paintPill adds.
 */
#include "widgets/pills/QLPillPainter.h"

void paintPillShape (juce::Graphics& g, juce::Rectangle<int> bounds, juce::Colour fill, juce::Colour outline)
{
    // The outline is centred on this rectangle's edge, so half a pixel of it lies outside; the
    // inset keeps that half within the bounds.
    const auto pill = juce::Rectangle<float> ((float) bounds.getX() + 1.0f, (float) bounds.getY() + 1.0f,
                                              (float) bounds.getWidth() - 2.0f, (float) bounds.getHeight() - 2.0f);
    g.setColour (fill);
    g.fillRoundedRectangle (pill, 8.0f);
    g.setColour (outline);
    g.drawRoundedRectangle (pill, 8.0f, 1.0f);
}

void paintPill (juce::Graphics& g, juce::Rectangle<int> bounds, const juce::String& text, const juce::Font& font)
{
    paintPillShape (g, bounds);
    g.setColour (juce::Colour (QLPillColours::text));
    g.setFont (font);
    // Without an ellipsis: text that is too long is not shortened with dots.
    g.drawText (text, bounds, juce::Justification::centred, false);
}
