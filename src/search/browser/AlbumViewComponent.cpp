/*
 * Paints one grid cell from the flag and thumbnail last set on it and passes each mouse-down to an
 * optional callback.
 */
#include "search/browser/AlbumViewComponent.h"

AlbumViewComponent::AlbumViewComponent()
{
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

void AlbumViewComponent::setSelected (bool isSelected)
{
    // The grid draws no selection: the flag only travels with the cell.
    selected = isSelected;
    repaint();
}

void AlbumViewComponent::setImage (const juce::Image& thumbnail)
{
    image = thumbnail;
    repaint();
}

void AlbumViewComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xffe9ebff));
    // A thumbnail narrower than the cell is centred: 80 pixels in a 160-pixel cell start at x =
    // 40.
    if (image.isValid())
        g.drawImageAt (image, (getWidth() - image.getWidth()) / 2, 0);
    if (isMouseOver (true))
        g.fillAll (juce::Colours::black.withAlpha (0.1f));
}

void AlbumViewComponent::mouseDown (const juce::MouseEvent& event)
{
    if (clicked != nullptr)
        clicked (event);
}
