/*
 * Draws a grip and turns pointer movement into onAdjust calls that carry only a direction. The
 * press stores the starting x; each drag compares with the last x and then replaces it, so a
 * reversal takes effect at once. The wheel calls onAdjust directly.
 */
#include "waveform/timeline/QLTimelineAdjuster.h"

#include "app/branding/QLCustomization.h"

QLTimelineAdjuster::QLTimelineAdjuster()
    : shape (QLCustomization::getInstance()->getPath ("scale"))
{
    jassert (! shape.isEmpty());   // the customisation carries no "scale" shape
    setWantsKeyboardFocus (false);
    // Entering and leaving change the hovering flag without calling repaint(); this setting
    // supplies the repaint.
    setRepaintsOnMouseActivity (true);
}

void QLTimelineAdjuster::resized()
{
    if (! shape.isEmpty())
        shape.applyTransform (shape.getTransformToScaleToFit (getLocalBounds().reduced (2).toFloat(), true));
}

void QLTimelineAdjuster::paint (juce::Graphics& g)
{
    if (shape.isEmpty())
        return;
    const juce::Colour colour (shapeColour);
    g.setColour (hovering ? colour : colour.withMultipliedAlpha (0.6f));
    g.fillPath (shape);
}

void QLTimelineAdjuster::mouseEnter (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    hovering = true;
}

void QLTimelineAdjuster::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
    hovering = false;
}

void QLTimelineAdjuster::mouseDown (const juce::MouseEvent& e)
{
    lastX = e.x;
    lastY = e.y;
}

void QLTimelineAdjuster::mouseDrag (const juce::MouseEvent& e)
{
    if (! e.mouseWasDraggedSinceMouseDown())
        return;
    // From 50 to 47 the difference is 3, so true is sent; a purely vertical move sends nothing.
    if (e.x != lastX && onAdjust)
        onAdjust (lastX - e.x > 0);
    lastX = e.x;
    lastY = e.y;
}

void QLTimelineAdjuster::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (onAdjust)
        onAdjust (wheel.deltaY > 0.0f);
}
