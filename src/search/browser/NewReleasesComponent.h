#pragma once

#include "QLJuce.h"

#include <memory>

/** One cell of the new-releases grid: its ListBox background colour (set on the cell by the
    model, odd and even cells differ), the rendered cell image drawn unscaled on top, shaded while
    the mouse is over it, and an optional child placed at (5, 5). Until its image arrives the cell
    shows only its background, hovered or not. Made and reused by NewReleasesModel, owned by the
    grid. */
class NewReleasesComponent : public juce::Component
{
public:
    NewReleasesComponent();
    ~NewReleasesComponent() override;

    void setImage (const juce::Image& cellImage);
    const juce::Image& getImage() const noexcept  { return image; }

    /** Takes a child into the cell (none removes the one it had). */
    void setChild (std::unique_ptr<juce::Component> newChild);
    juce::Component* getChild() const noexcept  { return child.get(); }

    void resized() override;
    void paint (juce::Graphics&) override;
    void mouseEnter (const juce::MouseEvent&) override  {}
    void mouseExit (const juce::MouseEvent&) override   {}

private:
    // Declared in this order so that the child goes before the image.
    juce::Image image;
    std::unique_ptr<juce::Component> child;

    JUCE_DECLARE_NON_COPYABLE (NewReleasesComponent)
};
