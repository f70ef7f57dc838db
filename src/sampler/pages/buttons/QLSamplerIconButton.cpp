/*
 * Draws a toggle as an icon with an optional label. resized fits the icon once and stores its
 * transform and bounds, and paintButton reuses both. Empty bounds make paintButton draw nothing at
 * all, not even background or label, so an empty icon or a size of 6 pixels or less leaves the
 * button invisible.
 */
#include "sampler/pages/buttons/QLSamplerIconButton.h"

QLSamplerIconButton::QLSamplerIconButton (const juce::String& name, const juce::String& buttonText, const juce::Path& iconPath)
    : juce::Button (name), text (buttonText), icon (iconPath)
{
    setClickingTogglesState (true);
    setTriggeredOnMouseDown (true);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

void QLSamplerIconButton::resized()
{
    const auto area = getLocalBounds().toFloat().reduced (3.0f);
    const float w = juce::jmax (0.0f, area.getWidth()), h = juce::jmax (0.0f, area.getHeight());
    if (icon.isEmpty() || w <= 0.0f || h <= 0.0f)
    {
        iconTransform = {};
        iconBounds = {};
        return;
    }
    iconTransform = icon.getTransformToScaleToFit (area.getX(), area.getY(), w, h, true);
    iconBounds = icon.getBoundsTransformed (iconTransform);
}

void QLSamplerIconButton::paintButton (juce::Graphics& g, bool, bool)
{
    if (iconBounds.getWidth() <= 0.0f || iconBounds.getHeight() <= 0.0f)
        return;

    const bool on = getToggleState();
    const float width = (float) getWidth(), height = (float) getHeight();
    const float s = std::ceil (juce::jmax (iconBounds.getWidth(), iconBounds.getHeight()));

    g.setColour (juce::Colour (on ? 0xff8bbb46 : 0x00ffffff));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 5.0f);
    g.setColour (juce::Colour (0xff7c7979));
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, width - 1.0f), juce::jmax (0.0f, height - 1.0f), 5.0f, 1.0f);
    g.setColour (juce::Colour (on ? 0xff24283b : 0xff8b8a8a));
    g.fillPath (icon, iconTransform);

    // The label starts 8 pixels after the icon's longer side and ends 2 before the edge. A 100 by
    // 24 button with a square icon gives s = 18, so the text starts at 26 and is 72 wide.
    const float textWidth = width - (s + 8.0f) - 2.0f;
    if (text.isNotEmpty() && textWidth > 5.0f)
    {
        g.setColour (findColour (juce::ToggleButton::textColourId));
        g.setFont (juce::jmin (height * 0.6f, 15.0f));
        // Must follow setColour, which would otherwise replace the opacity. Only the label is
        // dimmed; the icon is already drawn.
        if (! isEnabled())
            g.setOpacity (0.5f);
        g.drawFittedText (text, juce::Rectangle<float> (s + 8.0f, 4.0f, textWidth, height - 8.0f).toNearestInt(),
                          juce::Justification::centredLeft, 10);
    }
}
