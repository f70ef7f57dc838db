#pragma once

#include "QLJuce.h"

/** An image drawn in one colour: its alpha shape filled with the label text colour at half
    opacity, for icons that follow the interface text colour, such as the speakers beside the
    volume slider. Centred in the component unless told otherwise. Owned by its panel. */
class QLColouredImageComponent : public juce::Component
{
public:
    explicit QLColouredImageComponent (const juce::Image& image);

    /** Sets the label text colour the image is tinted with. */
    void setColour (juce::Colour colour);
    const juce::Image& getImage() const noexcept  { return image; }

    void setCentred (bool shouldBeCentred)  { centred = shouldBeCentred; repaint(); }

    void paint (juce::Graphics&) override;

private:
    juce::Image image;
    bool centred = true;

    JUCE_DECLARE_NON_COPYABLE (QLColouredImageComponent)
};
