/*
 * Lets a pointer drag move one end of the play range, if the container permits it. A press clears
 * allowDrag and offers it to handlePressed; mouseDrag writes to position only when a receiver has
 * set it, and mouseUp reports the final value to the container. position shares its source with
 * the Value given at construction, so a write shows there at once.
 */
#include "waveform/handles/QLMarkerComponent.h"

#include "waveform/container/QLOverviewContainer.h"

QLMarkerComponent::QLMarkerComponent (const juce::Value& positionSource)
    : shape (makeHandleShape())
{
    position.referTo (positionSource);
    allowDrag = false;
}

QLMarkerComponent::~QLMarkerComponent() = default;

// Only the outline's proportions count, as paint scales it into the bounds.
juce::Path QLMarkerComponent::makeHandleShape()
{
    return juce::Drawable::parseSVGPath ("M 400.188,309.688 c -0.5,0 -3.312,-3.938 -3.312,-5.125 s 0,-11.938 0,-11.938 "
                                         "s 0.75,-2.25 3.25,-2.25 s 3.062,2.125 3.062,2.125 s 0,10.812 0,12.062 "
                                         "S 400.688,309.688 400.188,309.688 z");
}

void QLMarkerComponent::mouseEnter (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
}

void QLMarkerComponent::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

void QLMarkerComponent::mouseDown (const juce::MouseEvent& e)
{
    // Every press starts refused: only a receiver of handlePressed can permit this drag.
    allowDrag = false;

    if (auto* container = findParentComponentOfClass<QLOverviewContainer>())
        container->handlePressed ((float) (double) position.getValue(), e, allowDrag);
}

void QLMarkerComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (! isDragAllowed())
        return;

    auto* container = findParentComponentOfClass<QLOverviewContainer>();
    if (container == nullptr || container->getWidth() <= 0)
        return;

    // The pointer itself, not the press's offset inside the handle, gives the new position.
    const float x = e.getEventRelativeTo (container).position.x;
    // With a container 500 wide, x = 125 gives 0.25, while x = 650 gives 1.3 and is held at 1.0.
    position = (double) juce::jlimit (0.0f, 1.0f, x / (float) container->getWidth());
}

void QLMarkerComponent::mouseUp (const juce::MouseEvent& e)
{
    // The release is reported even when the drag was refused and the value has not changed.
    if (auto* container = findParentComponentOfClass<QLOverviewContainer>())
        container->playRangeHandleReleased ((float) (double) position.getValue(), e);
}

void QLMarkerComponent::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xffffff00));
    g.fillPath (shape, shape.getTransformToScaleToFit (getLocalBounds().toFloat(), true));
}
