/*
 * Draws the combine dialog's face: one translated caption, centred in the label text colour on at
 * most two lines.
 */
#include "transfer/services/QLCompositeComponent.h"

QLCompositeComponent::QLCompositeComponent() = default;
QLCompositeComponent::~QLCompositeComponent() = default;

void QLCompositeComponent::paint (juce::Graphics& g)
{
    g.setColour (findColour (juce::Label::textColourId));
    g.drawFittedText (TRANS ("Combine Files to a New File"), getLocalBounds().reduced (8), juce::Justification::centred, 2);
}
