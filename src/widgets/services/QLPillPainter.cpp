/*
 * Fills the shape first, strokes the outline over it, and writes the text last so that neither
 * covers it.
 */
#include "widgets/services/QLPillPainter.h"

void paintPill (juce::Graphics& g, juce::Rectangle<int> bounds, const juce::String& text, const juce::Font& font)
{
    // Bounds 100 by 20 give 98 by 18, so the outline, centred on this edge, stays inside them.
    const auto pill = juce::Rectangle<float> ((float) bounds.getX() + 1.0f, (float) bounds.getY() + 1.0f,
                                              (float) bounds.getWidth() - 2.0f, (float) bounds.getHeight() - 2.0f);
    g.setColour (juce::Colour (0xffdee7f9));
    g.fillRoundedRectangle (pill, 8.0f);
    g.setColour (juce::Colour (0xffa3bcee));
    g.drawRoundedRectangle (pill, 8.0f, 1.0f);
    g.setColour (juce::Colours::black);
    g.setFont (font);
    g.drawText (text, bounds, juce::Justification::centred, false);
}
