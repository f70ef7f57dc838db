/*
 * Measures and draws one line of text for a JUCE bubble. The size from getContentSize is taken up
 * when setPosition is called, so a new text has to be set before that.
 */
#include "search/metadata/SearchBubbleLabel.h"

SearchBubbleLabel::SearchBubbleLabel()
{
    setAlwaysOnTop (true);
    setInterceptsMouseClicks (false, false);
}

void SearchBubbleLabel::setText (const juce::String& newText)
{
    text = newText;
    repaint();
}

void SearchBubbleLabel::getContentSize (int& width, int& height)
{
    width = font.getStringWidth (text) + 18;
    height = (int) (font.getHeight() * 1.6f);
}

void SearchBubbleLabel::paintContent (juce::Graphics& g, int width, int height)
{
    g.setColour (juce::Colours::black);
    g.setFont (font);
    g.drawText (text, 0, 0, width, height, juce::Justification::centred, true);
}
