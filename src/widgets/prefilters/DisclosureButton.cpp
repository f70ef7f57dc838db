/*
 * Draws the toggle state that juce::Button flips on each click.
 */
#include "widgets/prefilters/DisclosureButton.h"

DisclosureButton::DisclosureButton()
    : juce::Button ("disclosureButton")
{
    setButtonText ({});
    setClickingTogglesState (true);
}

void DisclosureButton::paintButton (juce::Graphics& g, bool, bool)
{
    juce::Path triangle;
    triangle.addTriangle (0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.5f);

    // A quarter turn about the centre of the unit square takes the tip from (1, 0.5) to (0.5, 1),
    // pointing down.
    if (getToggleState())
        triangle.applyTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::halfPi, 0.5f, 0.5f));

    g.setColour (juce::Colour (0xff555555));
    g.fillPath (triangle, triangle.getTransformToScaleToFit ({ 4.0f, 4.0f, 7.0f, 7.0f }, true, juce::Justification::centred));
}
