/*
 * Builds the shuffler's panel, whose parameter ids carry the prefix "pp": two knobs in a row below
 * the power button.
 */
#include "sampler/panels/effects/spatial/QLPingPongComponent.h"

#include "platform/flex/QLFlexNode.h"
#include "sampler/pages/slider/QLSamplerSlider.h"

QLPingPongComponent::QLPingPongComponent (QLLayerParameterHolder& h)
    : QLEffectPanel (h, "pp", "SHUFFLER", 74, false)
{
    auto* freq = addKnob ("pp_freq", "FREQ", 8);
    auto* width = addKnob ("pp_width", "WIDTH", 5);

    createRoot();
    addPowerNode (addHeader (false), 110.0f);
    auto* row = addRow (addBody (2.0f, 10.0f));
    addControlNode (row, freq);
    // addControlNode returns the new node, so the margin applies to this knob alone and not to the
    // row.
    addControlNode (row, width)->setMargin (QLFlexNode::Edge::Left, 5.0f);

    setSize (110, 100);
}

QLPingPongComponent::~QLPingPongComponent() = default;
