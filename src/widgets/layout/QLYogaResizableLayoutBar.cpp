#include "widgets/layout/QLYogaResizableLayoutBar.h"

#include "platform/flex/QLFlexNode.h"

namespace
{
    float layoutBarGrow (const QLFlexNode* node)
    {
        const float grow = node->getFlexGrow();
        return QLFlexNode::isUndefined (grow) ? 0.0f : grow;
    }
}

QLYogaResizableLayoutBar::QLYogaResizableLayoutBar (QLFlexNode* first, QLFlexNode* second, bool vertical)
    : firstNode (first), secondNode (second), isVertical (vertical)
{
    setRepaintsOnMouseActivity (true);
    setMouseCursor (vertical ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::UpDownResizeCursor);
    setWantsKeyboardFocus (false);
}

void QLYogaResizableLayoutBar::mouseDown (const juce::MouseEvent&)
{
    if (isVertical)
        span = secondNode->getLayoutLeft() + secondNode->getLayoutWidth() - firstNode->getLayoutLeft();
    else
        span = secondNode->getLayoutTop() + secondNode->getLayoutHeight() - firstNode->getLayoutTop();

    firstGrowAtDown = layoutBarGrow (firstNode);
    totalGrow = firstGrowAtDown + layoutBarGrow (secondNode);
}

void QLYogaResizableLayoutBar::mouseDrag (const juce::MouseEvent& e)
{
    const float d = (float) (isVertical ? e.getDistanceFromDragStartX() : e.getDistanceFromDragStartY());
    // Two items without room would give NaN grows, which the layout cannot use.
    const float share = span > 0.0f ? d / span : 0.0f;
    const float newFirst = juce::jlimit (0.0f, 1.0f, share + firstGrowAtDown);

    if (newFirst != firstNode->getFlexGrow())
        firstNode->setFlexGrow (newFirst);
    const float newSecond = totalGrow - newFirst;
    if (newSecond != secondNode->getFlexGrow())
        secondNode->setFlexGrow (newSecond);

    hasBeenMoved();
}

void QLYogaResizableLayoutBar::hasBeenMoved()
{
    if (auto* parent = getParentComponent())
        parent->resized();
    moved();
}

void QLYogaResizableLayoutBar::paint (juce::Graphics& g)
{
    getLookAndFeel().drawStretchableLayoutResizerBar (g, getWidth(), getHeight(), isVertical,
                                                      isMouseOver(), isMouseButtonDown());
}
