/*
 * Uses the image only as a stencil: its alpha channel is filled with the label text colour, and
 * its own colours are ignored.
 */
#include "widgets/components/QLColouredImageComponent.h"

QLColouredImageComponent::QLColouredImageComponent (const juce::Image& imageToShow)
    : image (imageToShow)
{
    setInterceptsMouseClicks (false, false);
}

void QLColouredImageComponent::setColour (juce::Colour colour)
{
    // Stored on this component, where it takes precedence over the look-and-feel; until it is set,
    // findColour falls back to that.
    juce::Component::setColour (juce::Label::textColourId, colour);
    repaint();
}

void QLColouredImageComponent::paint (juce::Graphics& g)
{
    if (! image.isValid())
        return;

    g.setColour (findColour (juce::Label::textColourId));
    // Drawing with fillAlphaChannelOnly tints the image's shape with the current colour.
    g.drawImageWithin (image, 0, 0, getWidth(), getHeight(), juce::RectanglePlacement::centred, true);
}
