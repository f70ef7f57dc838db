/*
 * Keeps a three-way state beside the two-way toggle of the JUCE button, since a toggle alone
 * cannot tell on from mixed. setState() writes both, while a click changes the toggle and
 * buttonWasClicked() derives the state from it, so a click ends in 0 or 1. Painting reads only the
 * three-way state.
 */
#include "widgets/buttons/QLMixedStateButton.h"

QLMixedStateButton::QLMixedStateButton (const juce::String& componentName)
    : QLButtonClickHook<juce::Button> (componentName)
{
    setWantsKeyboardFocus (false);
    setClickingTogglesState (true);
}

void QLMixedStateButton::setState (int newState, bool notify)
{
    // Stored before the toggle changes, so that a click announced by that change has the last word
    // on the state.
    state = newState;
    const auto notification = notify ? juce::sendNotification : juce::dontSendNotification;
    if (newState == 0)
    {
        setToggleState (false, notification);
    }
    else if (newState == 1 || newState == 2)
    {
        setToggleState (true, notification);
        // Going from 1 to 2 leaves the toggle on, so the base button sees no change and would not
        // redraw the new colour.
        repaint();
    }
}

void QLMixedStateButton::buttonWasClicked()
{
    state = getToggleState() ? 1 : 0;
    clicked (state == 1);
}

juce::Colour QLMixedStateButton::stateColour (int s)
{
    switch (s)
    {
        case 0:  return juce::Colour (0xff008000);
        case 1:  return juce::Colour (0xffff0000);
        case 2:  return juce::Colour (0xffffa500);
        default: return juce::Colours::transparentBlack;
    }
}

void QLMixedStateButton::drawStateBox (juce::Graphics& g, float x, float y, float d, juce::Colour c, float t)
{
    if (t >= d)
        return;

    juce::Path box;
    box.addRoundedRectangle (x, y, d, d, 2.0f);

    juce::ColourGradient shine (juce::Colours::white.overlaidWith (c.withMultipliedAlpha (0.3f)), 0.0f, y,
                                juce::Colours::white.overlaidWith (c.withMultipliedAlpha (0.3f)), 0.0f, y + d, false);
    // The full colour lies 40 % of the way down, between paler ends, which gives the glassy look.
    shine.addColour (0.4, juce::Colours::white.overlaidWith (c));
    g.setGradientFill (shine);
    g.fillPath (box);

    juce::ColourGradient shade (juce::Colours::transparentBlack, x + d * 0.5f, y + d * 0.5f,
                                juce::Colours::black.withAlpha (c.getFloatAlpha() * t * 0.5f), x, y + d * 0.5f, false);
    shade.addColour (0.7, juce::Colours::transparentBlack);
    shade.addColour (0.8, juce::Colours::black.withAlpha (t * 0.1f));
    g.setGradientFill (shade);
    g.fillPath (box);

    g.setColour (juce::Colours::black.withAlpha (c.getFloatAlpha() * 0.5f));
    g.strokePath (box, juce::PathStrokeType (t));
}

void QLMixedStateButton::paintButton (juce::Graphics& g, bool, bool)
{
    // A height of 24 gives 18, capped to 15: the box is 16.5 wide and the caption starts at x =
    // 21.
    const float size = juce::jmin ((float) getHeight() * 0.75f, 15.0f);
    drawStateBox (g, 0.0f, 0.0f, size * 1.1f, stateColour (state), 1.0f);

    if (getButtonText().isEmpty())
        return;
    g.setColour (findColour (juce::ToggleButton::textColourId, false));
    g.setFont (size);
    // Must follow setColour(), which would replace the reduced opacity.
    if (! isEnabled())
        g.setOpacity (0.5f);
    const int x = (int) (size * 1.1f) + 5;
    g.drawFittedText (getButtonText(), x, 0, getWidth() - x - 2, getHeight(), juce::Justification::centredLeft, 10, 0.0f);
}
