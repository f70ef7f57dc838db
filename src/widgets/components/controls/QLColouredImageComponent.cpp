/*
 * Paints its own copy of an image as a stencil in the label text colour, which setColour()
 * changes.
 */
#include "widgets/components/controls/QLColouredImageComponent.h"

// A JUCE image is a shared handle; the deep copy keeps later drawing into the caller's image from
// showing here.
QLColouredImageComponent::QLColouredImageComponent (const juce::Image& imageToShow)
    : image (imageToShow.createCopy())
{
    setInterceptsMouseClicks (false, false);
}

void QLColouredImageComponent::setColour (juce::Colour colour)
{
    juce::Component::setColour (juce::Label::textColourId, colour);
    repaint();
}

void QLColouredImageComponent::paint (juce::Graphics& g)
{
    if (! image.isValid())
        return;

    g.setColour (findColour (juce::Label::textColourId).withAlpha (0.5f));
    const int x = centred ? (getWidth() - image.getWidth()) / 2 : 0;
    const int y = centred ? (getHeight() - image.getHeight()) / 2 : 0;
    // Filling only the alpha channel tints the image's shape with the current colour.
    g.drawImageAt (image, x, y, true);
}
