#pragma once

#include "QLJuce.h"

#include <functional>

/** One cell of the "Artwork" grid: a thumbnail drawn centred at the top of a pale square, shaded
    while the mouse is over it. A mouse-down goes to the click callback (the model passes it on
    to the grid, which knows the index). Made and reused by AlbumViewModel, owned by the grid. */
class AlbumViewComponent : public juce::Component
{
public:
    AlbumViewComponent();

    std::function<void (const juce::MouseEvent&)> clicked;

    void setSelected (bool isSelected);
    bool isSelected() const noexcept  { return selected; }
    void setImage (const juce::Image& thumbnail);
    const juce::Image& getImage() const noexcept  { return image; }

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override  { repaint(); }
    void mouseExit (const juce::MouseEvent&) override   { repaint(); }

private:
    bool selected = false;
    juce::Image image;

    JUCE_DECLARE_NON_COPYABLE (AlbumViewComponent)
};
