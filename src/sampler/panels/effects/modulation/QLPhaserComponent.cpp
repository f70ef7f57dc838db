/*
 * Builds the phaser's panel: five knobs spread over a body of fixed width, below a header with the
 * power button.
 */
#include "sampler/panels/effects/modulation/QLPhaserComponent.h"

#include "platform/flex/QLFlexNode.h"
#include "sampler/pages/slider/QLSamplerSlider.h"

QLPhaserComponent::QLPhaserComponent (QLLayerParameterHolder& h)
    : QLEffectPanel (h, "phaser", "PHASER", 74, false)
{
    auto* rate = addKnob ("phaser_rate", "RATE", 7);
    auto* minimum = addKnob ("phaser_min", "MIN", 10);
    auto* maximum = addKnob ("phaser_max", "MAX", 10);
    auto* feedback = addKnob ("phaser_feedback", "FB", 13);
    auto* wet = addKnob ("phaser_wet", "WET", 11);

    createRoot();
    addPowerNode (addHeader (false), 110.0f);
    auto* body = addBody (2.0f, 3.0f);
    // Keeps the knobs within 180 of the panel's 210 pixels; widening the panel alone does not
    // spread them further.
    body->setWidth (180.0f);
    auto* row = addRow (body);
    row->setFlexGrow (1.0f);
    // The first and last knobs sit at the row's ends, and the spare room is split into four equal
    // gaps.
    row->setJustifyContent (QLFlexNode::Justify::SpaceBetween);
    for (auto* knob : { rate, minimum, maximum, feedback, wet })
        addControlNode (row, knob);

    setSize (210, 100);
}

QLPhaserComponent::~QLPhaserComponent() = default;
