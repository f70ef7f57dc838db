/*
 * Paints a gradient box and, on top of it, a title turned a quarter to the left. Both steps are
 * free functions without state, so holders call them from their own paint with their current size.
 */
#include "sampler/panels/sound/QLFramedPanel.h"

void QLFramedPanel::paintBox (juce::Graphics& g, juce::Rectangle<float> box)
{
    juce::Path frame;
    frame.addRoundedRectangle (box, 4.0f);

    const float top = box.getY(), d = box.getHeight();
    juce::ColourGradient gradient (juce::Colour (0xff636966), 0.0f, top, juce::Colour (0xff212327), 0.0f, top + d, false);
    if (d > 6.0f)
    {
        // The inner colours sit 3 pixels from each edge: at a height of 60 that is 0.05 and 0.95.
        // Above 6 pixels the two stops cannot cross.
        gradient.addColour (3.0 / d, juce::Colour (0xff404442));
        gradient.addColour (1.0 - 3.0 / d, juce::Colour (0xff3b3f44));
    }
    g.setGradientFill (gradient);
    g.fillPath (frame);
    g.setColour (juce::Colours::black);
    g.strokePath (frame, juce::PathStrokeType (1.0f));
}

void QLFramedPanel::paint (juce::Graphics& g, int width, int height, const juce::String& title)
{
    if (height < minimumHeight)
        return;
    const float d = (float) juce::jmax (height - 1, 0);
    paintBox (g, { 0.5f, 0.5f, (float) juce::jmax (width - 1, 0), d });

    if (title.isEmpty() || height < titleMinimumHeight)
        return;
    juce::Graphics::ScopedSaveState state (g);
    g.setOrigin (0, 0);
    g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi).translated (0.0f, d));
    g.setColour (juce::Colour (titleColour));
    g.drawText (title, juce::Rectangle<float> (0.0f, 3.0f, d, 16.0f), juce::Justification::centred, true);
}
