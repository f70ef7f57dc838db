/*
 * Builds the limiter's panel, with the power button and the meter sharing the header and five
 * knobs in the body; the reading of the meter is left to the base class.
 */
#include "sampler/panels/effects/dynamics/QLLimiterComponent.h"

#include "platform/flex/QLFlexNode.h"
#include "sampler/pages/slider/QLSamplerSlider.h"
#include "sampler/panels/base/QLVUMeterComponent.h"

QLLimiterComponent::QLLimiterComponent (QLLayerParameterHolder& h)
    : QLMeteredEffectPanel (h, "limiter", "LIMITER", 65, "limiter", 8)
{
    auto* in = addKnob ("limiter_in", "IN", 16);
    auto* limit = addKnob ("limiter_limit", "THRESH", 2);
    auto* out = addKnob ("limiter_out", "OUT", 11);
    auto* attack = addKnob ("limiter_attack", "ATTACK", 0);
    auto* release = addKnob ("limiter_release", "RELEASE", 0);
    // The meter pointer is null until this call, so it has to come before the meter's node is
    // made.
    createMeter();

    createRoot();
    auto* header = addHeader (true);
    addPowerNode (header, 95.0f);
    // Button 95, margin 5 and meter 90 take 190 of the panel's 220 pixels.
    auto* meterNode = addControlNode (header, meter.get(), 90.0f, 10.0f);
    meterNode->setMargin (QLFlexNode::Edge::Top, 2.0f);
    meterNode->setMargin (QLFlexNode::Edge::Left, 5.0f);
    auto* row = addRow (addBody (3.0f, 10.0f));
    addControlNode (row, in);
    // Keeps IN at the left and moves the other four knobs to the right.
    addFiller (row, 1.0f);
    for (auto* knob : { limit, out, attack, release })
        addControlNode (row, knob);

    setSize (220, 100);
}

QLLimiterComponent::~QLLimiterComponent() = default;
