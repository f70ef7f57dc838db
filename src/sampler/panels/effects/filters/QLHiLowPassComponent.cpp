/*
 * Builds the panel of the high-pass and low-pass filters: two knobs in a body narrower than the
 * panel, under a header with the power button.
 */
#include "sampler/panels/effects/filters/QLHiLowPassComponent.h"

#include "platform/flex/QLFlexNode.h"
#include "sampler/pages/slider/QLSamplerSlider.h"

QLHiLowPassComponent::QLHiLowPassComponent (QLLayerParameterHolder& h)
    : QLEffectPanel (h, "lhp", "LOW HIGH PASS", 114, false)
{
    // In these ids "high" and "low" name the filter type: freqhigh belongs to the high-pass.
    auto* highPass = addKnob ("lhp_freqhigh", "HPF FREQ", -5);
    auto* lowPass = addKnob ("lhp_freqlow", "LPF FREQ", 0);

    createRoot();
    addPowerNode (addHeader (false), 140.0f);
    auto* body = addBody (3.0f, 30.0f);
    // Bounds the room that SpaceBetween can put between the knobs; without it the spacing would
    // not be tied to these 70 pixels.
    body->setWidth (70.0f);
    auto* row = addRow (body);
    row->setFlexGrow (1.0f);
    row->setJustifyContent (QLFlexNode::Justify::SpaceBetween);
    addControlNode (row, highPass);
    addControlNode (row, lowPass)->setMargin (QLFlexNode::Edge::Left, 10.0f);

    setSize (150, 100);
}

QLHiLowPassComponent::~QLHiLowPassComponent() = default;
