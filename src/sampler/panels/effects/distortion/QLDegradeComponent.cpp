/*
 * Builds the bit crusher's panel: three knobs with crusher_ ids, then a header for the power
 * button and a row that keeps two knobs left and one right.
 */
#include "sampler/panels/effects/distortion/QLDegradeComponent.h"

#include "platform/flex/QLFlexNode.h"
#include "sampler/pages/slider/QLSamplerSlider.h"

QLDegradeComponent::QLDegradeComponent (QLLayerParameterHolder& h)
    : QLEffectPanel (h, "crusher", "DOWNGRADE", 88, true)
{
    auto* amount = addKnob ("crusher_amount", "AMOUNT", 0);
    auto* depth = addKnob ("crusher_depth", "BIT DEPTH", -2);
    auto* filter = addKnob ("crusher_postfilter", "LP FILTER", -2);

    using Edge = QLFlexNode::Edge;
    createRoot();
    addPowerNode (addHeader (false), 110.0f);
    auto* body = addBody (2.0f, 20.0f);
    body->setFlexGrow (1.0f);
    auto* row = addRow (body);
    addControlNode (row, amount);
    addControlNode (row, depth)->setMargin (Edge::Left, 10.0f);
    // The filler takes the room a wider panel gives, so the filter knob keeps to the right edge.
    addFiller (row, 1.0f);
    // Nodes lie in the order they are added, so this one must follow the filler; its margin stops
    // the knob 7 pixels short of the row's end.
    addControlNode (row, filter)->setMargin (Edge::Right, 7.0f);

    setSize (175, 100);
}

QLDegradeComponent::~QLDegradeComponent() = default;
