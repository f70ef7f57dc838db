#include "search/overview/QLTrackRoundedTextButton.h"

#include <cmath>

QLTrackRoundedTextButton::QLTrackRoundedTextButton (const juce::String& buttonText, int channelCount)
    : juce::Button (buttonText), text (buttonText),
      font (channelCount > 6 ? 10.0f : 13.0f, juce::Font::bold)
{
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    const auto box = glyphs.getBoundingBox (0, -1, true);
    textWidth = (int) std::ceil (box.getWidth());
    textHeight = (int) std::ceil (font.getHeight());
}

QLTrackRoundedTextButton::~QLTrackRoundedTextButton() = default;

void QLTrackRoundedTextButton::paintButton (juce::Graphics& g, bool over, bool)
{
    const auto area = juce::Rectangle<float> (1.0f, 1.0f, (float) getWidth() - 2.0f, (float) getHeight() - 2.0f);
    if (getToggleState())
        g.setColour (juce::Colours::yellow.withMultipliedAlpha (over ? 1.0f : 0.4f));
    else
        g.setColour (over ? juce::Colour (0xffdee7f9) : juce::Colour (0xffdee7f9).darker (0.7f));
    g.fillRoundedRectangle (area, 8.0f);

    if (over)
    {
        g.setColour (juce::Colour (0xffa3bcee));
        g.drawRoundedRectangle (area, 8.0f, 1.0f);
    }

    g.setColour (juce::Colours::black);
    g.setFont (font);
    g.drawText (text, getLocalBounds(), juce::Justification::centred, false);
}
