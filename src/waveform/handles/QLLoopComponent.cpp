/*
 * Turns drags of a loop handle into a fraction of the overview container's width, written into a
 * juce::Value that shares its source with the one given at construction.
 */
#include "waveform/handles/QLLoopComponent.h"

#include "waveform/container/QLOverviewContainer.h"
#include "waveform/handles/QLMarkerComponent.h"

QLLoopComponent::QLLoopComponent (const juce::Value& positionSource)
    : shape (QLMarkerComponent::makeHandleShape())
{
    position.referTo (positionSource);
    // Rotating about the origin moves the outline to negative coordinates; paint scales it back
    // into the bounds.
    shape.applyTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::pi));
}

QLLoopComponent::~QLLoopComponent() = default;

void QLLoopComponent::mouseDrag (const juce::MouseEvent& e)
{
    auto* container = findParentComponentOfClass<QLOverviewContainer>();
    if (container == nullptr || container->getWidth() <= 0)
        return;

    // Not clamped: a loop may be dragged past either end of the sound.
    position = (double) (e.getEventRelativeTo (container).position.x / (float) container->getWidth());
}

void QLLoopComponent::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff424981));
    g.fillPath (shape, shape.getTransformToScaleToFit (getLocalBounds().toFloat(), true));
}
