/*
 * Replaces the toggle's tick box with a sphere whose outline thickness shows its state: thinnest
 * when disabled, thickest under the mouse or pressed.
 */
#include "widgets/lookandfeel/QLRadioLookAndFeel.h"

QLRadioLookAndFeel::QLRadioLookAndFeel()
{
    setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
}

void QLRadioLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component&, float x, float y, float w, float h,
                                      bool ticked, bool isEnabled, bool isMouseOver, bool isButtonDown)
{
    // The sphere is 0.9 of the box's width and centred in its height: a box of 20 by 24 gives 18
    // across, 3 pixels down.
    const float diameter = w * 0.9f;
    const float outline = ! isEnabled ? 0.3f : ((isMouseOver || isButtonDown) ? 1.1f : 0.5f);
    drawGlassSphere (g, x, y + (h - diameter) * 0.5f, diameter, juce::Colours::lightgrey, outline);

    // The dot keeps its size whatever the box's.
    if (ticked)
    {
        g.setColour (juce::Colours::black);
        g.fillEllipse (x + 3.0f, y + 4.0f, 9.0f, 9.0f);
    }
}
