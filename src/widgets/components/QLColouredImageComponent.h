#pragma once

#include "QLJuce.h"

/** An image drawn in one colour (its alpha shape tinted with the label text colour), for icons
    that follow the interface text colour, such as the speakers beside the volume slider. */
class QLColouredImageComponent : public juce::Component
{
public:
    explicit QLColouredImageComponent (const juce::Image& image);

    void setColour (juce::Colour colour);
    const juce::Image& getImage() const noexcept  { return image; }

    void paint (juce::Graphics&) override;

private:
    juce::Image image;

    JUCE_DECLARE_NON_COPYABLE (QLColouredImageComponent)
};
