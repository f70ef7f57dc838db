#pragma once

#include "QLJuce.h"

#include <boost/signals2.hpp>

class QLFlexNode;

/** A draggable bar between two neighbouring flex items that shares their room by moving flex
    grow from one to the other: the first node's grow follows the drag (as a share of the span
    from the first node's start to the second's end, held within 0..1) and the second gets what
    is left of the two grows' sum. After every drag step the parent component is laid out again
    (its resized) and `moved` fires, so owners can store the proportions.

    The nodes are not owned; the bar's parent owns the bar and the layout tree. An upright bar
    (isVertical) stands between items in a row and is dragged sideways. */
class QLYogaResizableLayoutBar : public juce::Component
{
public:
    QLYogaResizableLayoutBar (QLFlexNode* first, QLFlexNode* second, bool isVertical);

    boost::signals2::signal<void()> moved;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override {}
    void paint (juce::Graphics&) override;

    /** Lays the parent out again and fires `moved`. */
    virtual void hasBeenMoved();

private:
    QLFlexNode* firstNode;
    QLFlexNode* secondNode;
    float span = 0.0f, firstGrowAtDown = 0.0f, totalGrow = 0.0f;
    bool isVertical;

    JUCE_DECLARE_NON_COPYABLE (QLYogaResizableLayoutBar)
};
