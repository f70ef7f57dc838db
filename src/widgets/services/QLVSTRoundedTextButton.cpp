/*
 * Measures the text once, at construction, in the same font that paints it; a later setButtonText
 * leaves textWidth unchanged.
 */
#include "widgets/services/QLVSTRoundedTextButton.h"

namespace
{
juce::Font buttonFont()  { return juce::Font (13.0f, juce::Font::bold); }
}

QLVSTRoundedTextButton::QLVSTRoundedTextButton (const juce::String& text, const juce::ValueTree& itemTree)
    : juce::Button (text),
      textWidth (buttonFont().getStringWidthFloat (text)),
      item (itemTree)
{
    setButtonText (text);
    setTooltip (item.getProperty ("manufacturer").toString());
}

void QLVSTRoundedTextButton::paintButton (juce::Graphics& g, bool isHighlighted, bool isDown)
{
    const auto bounds = getLocalBounds().toFloat().reduced (0.5f);
    // Passing true lets a colour set on a parent apply when the button has none itself.
    const auto base = findColour (juce::TextButton::buttonColourId, true);

    g.setColour (isDown ? base.darker (0.3f) : isHighlighted ? base.brighter (0.2f) : base);
    // A height of 20 is 19 after the inset; radius 9.5 makes the ends half circles.
    g.fillRoundedRectangle (bounds, bounds.getHeight() * 0.5f);

    g.setColour (findColour (juce::TextButton::textColourOffId, true));
    g.setFont (buttonFont());
    g.drawText (getButtonText(), getLocalBounds(), juce::Justification::centred, false);
}
