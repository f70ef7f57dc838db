/*
 * Rebuilds the bubble's outline on each layout and drops the shadow image with it, so the blur is
 * rendered once per layout and later paints only draw the image and fill the path.
 */
#include "tags/suggest/SuggestCallout.h"

juce::Rectangle<float> SuggestCallout::bodyFor (juce::Rectangle<float> bounds)
{
    // A 200 by 100 frame gives a body of 180 by 80 at (10, 10); below 20 pixels the size stops at
    // 0 instead of turning negative.
    return { bounds.getX() + 10.0f, bounds.getY() + 10.0f,
             juce::jmax (0.0f, bounds.getWidth() - 20.0f), juce::jmax (0.0f, bounds.getHeight() - 20.0f) };
}

juce::Point<float> SuggestCallout::tipFor (juce::Rectangle<float> bounds)
{
    return { bounds.getX() + (float) ((int) bounds.getWidth() / 2), 0.0f };
}

void SuggestCallout::resized()
{
    // The shadow follows the shape: the next paint renders it for the new one.
    shadow = {};
    outline.clear();
    const auto bounds = getLocalBounds().toFloat();
    outline.addBubble (bodyFor (bounds), bounds, tipFor (bounds), 5.0f, 10.0f);
    repaint();

    // 15 pixels from the frame is 5 inside the white body.
    for (auto* child : getChildren())
        if (child->getComponentID() == "sg")
            child->setBounds (getLocalBounds().reduced (15));
}

void SuggestCallout::paint (juce::Graphics& g)
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;
    if (shadow.isNull())
    {
        shadow = juce::Image (juce::Image::ARGB, getWidth(), getHeight(), true);
        juce::Graphics shadowGraphics (shadow);
        juce::DropShadow (juce::Colours::black.withAlpha (0.8f), 9, { 0, 2 }).drawForPath (shadowGraphics, outline);
    }
    g.drawImageAt (shadow, 0, 0);
    g.setColour (juce::Colours::white);
    g.fillPath (outline);
}
