/*
 * Drags an end handle inside its parent: the press records the grab point, then each drag moves
 * the handle through the constrainer before calling onMoved, so the callback sees the new
 * position.
 */
#include "waveform/sizing/QLSizingComponentHandle.h"

#include "waveform/sizing/QLSizingComponent.h"

QLSizingComponentHandle::QLSizingComponentHandle (std::function<void (juce::Component*)> moved)
    : onMoved (std::move (moved))
{
}

QLSizingComponentHandle::~QLSizingComponentHandle() = default;

void QLSizingComponentHandle::mouseDown (const juce::MouseEvent& e)
{
    dragger.startDraggingComponent (this, e);
}

void QLSizingComponentHandle::mouseDrag (const juce::MouseEvent& e)
{
    // The minimums are the handle's full current size, so no part of it can leave the parent.
    constrainer.setMinimumOnscreenAmounts (getHeight(), getWidth(), getHeight(), getWidth());
    dragger.dragComponent (this, e, &constrainer);
    jassert (onMoved);
    if (onMoved)
        onMoved (this);
}

void QLSizingComponentHandle::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();
    g.setColour (findColour (QLSizingComponent::handleColourId, true));
    g.fillRoundedRectangle (area, 4.0f);
    g.setColour (juce::Colour (0xff2e2e2e));
    g.drawRoundedRectangle (area.reduced (0.5f), 4.0f, 1.0f);
}
