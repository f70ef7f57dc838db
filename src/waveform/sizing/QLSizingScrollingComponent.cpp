/*
 * Moves the range bar with the pointer and reports the offset through onScroll; a double-click
 * resets the range through the enclosing QLSizingComponent.
 */
#include "waveform/sizing/QLSizingScrollingComponent.h"

#include "waveform/sizing/QLSizingComponent.h"

QLSizingScrollingComponent::QLSizingScrollingComponent (std::function<void (int)> scrolled)
    : onScroll (std::move (scrolled))
{
}

QLSizingScrollingComponent::~QLSizingScrollingComponent() = default;

void QLSizingScrollingComponent::mouseDown (const juce::MouseEvent& e)
{
    dragger.startDraggingComponent (this, e);
    lastX = pressX = juce::roundToInt (e.position.x);
}

void QLSizingScrollingComponent::mouseDrag (const juce::MouseEvent& e)
{
    constrainer.setMinimumOnscreenAmounts (getHeight(), getWidth(), getHeight(), getWidth());
    dragger.dragComponent (this, e, &constrainer);
    jassert (onScroll);
    // e.x was measured before this move: pressed at 10 and now at 14, the bar reports 4, and once
    // it has followed, the pointer is at 10 within it again.
    if (onScroll)
        onScroll (e.x - pressX);
    lastX = e.x;
}

void QLSizingScrollingComponent::mouseDoubleClick (const juce::MouseEvent&)
{
    if (auto* sizing = findParentComponentOfClass<QLSizingComponent>())
        sizing->resetRange();
}

void QLSizingScrollingComponent::paint (juce::Graphics& g)
{
    // Six pixels stay unpainted at each side, so 12 or less leaves nothing to fill.
    if (getWidth() <= 12)
        return;
    g.setColour (findColour (QLSizingComponent::barColourId, true));
    g.fillRect (6, 0, getWidth() - 12, getHeight());
}
