/*
 * Keeps two borrowed components stacked in a flex column that is built once; each resize
 * recalculates the column for the new size and then places the children.
 */
#include "spotting/views/QLSpottingHolder.h"

#include "platform/flex/QLFlexNode.h"
#include "widgets/layout/QLYogaLayout.h"

QLSpottingHolder::QLSpottingHolder (juce::Component& header, juce::Component& view)
    : layout (QLFlexNode::create(), &QLFlexNode::freeRecursive)
{
    setInterceptsMouseClicks (false, true);
    setWantsKeyboardFocus (false);
    addAndMakeVisible (header);
    addAndMakeVisible (view);

    layout->setFlexDirection (QLFlexNode::Direction::Column);
    layout->appendNewChild (&header, QLFlexNode::undefined, 25.0f);
    // In a holder 400 pixels high the view gets 375.
    layout->appendNewChild (&view)->setFlexGrow (1.0f);
}

QLSpottingHolder::~QLSpottingHolder() = default;

void QLSpottingHolder::resized()
{
    layout->calculateLayout ((float) getWidth(), (float) getHeight());
    yogaApplyLayout (layout.get(), 0, 0, false);
}
