/*
 * Lays out the message once, in the constructor, and derives the component's size from the result;
 * painting then only draws the background and the stored layout.
 */
#include "widgets/components/indicators/QLNotificationMessage.h"

QLNotificationMessage::QLNotificationMessage (const juce::String& message)
{
    text.setText (message);
    text.setFont (juce::Font());
    text.setColour (juce::Colours::black);
    text.setJustification (juce::Justification::left);
    text.setWordWrap (juce::AttributedString::byWord);
    // The layout is built from the string as it stands here, so text, font, colour and wrapping
    // must be set first.
    layout.createLayout (text, 2000.0f);
    setWantsKeyboardFocus (false);

    bool started = false;
    for (auto& line : layout)
    {
        const auto bounds = line.getLineBounds();
        if (bounds.isEmpty())
            continue;
        textBounds = started ? textBounds.getUnion (bounds) : bounds;
        started = true;
    }

    // The 40 is twice the 20-pixel offset used in paint(). Text of 100.6 by 16.2 gives 140 by 56,
    // and a message without visible lines gives 40 by 40.
    setSize ((int) (textBounds.getWidth() + 40.0f), (int) (textBounds.getHeight() + 40.0f));
}

void QLNotificationMessage::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();
    g.setColour (juce::Colour (0xff7c7a7e));
    g.fillRoundedRectangle (area, 6.0f);

    // The inner fill a half pixel in leaves the darker colour as a one-pixel border.
    g.setColour (juce::Colour (0xffdedba6));
    g.fillRoundedRectangle (area.getX() + 0.5f, area.getY() + 0.5f,
                            juce::jmax (0.0f, area.getWidth() - 1.0f), juce::jmax (0.0f, area.getHeight() - 1.0f), 6.0f);

    layout.draw (g, { area.getX() + 20.0f, area.getY() + 20.0f, area.getWidth(), area.getHeight() });
}
