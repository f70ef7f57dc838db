/*
 * Builds the flanger's panel: six knobs spread evenly over one row below the power button.
 */
#include "sampler/panels/effects/modulation/QLFlangerComponent.h"

#include "platform/flex/QLFlexNode.h"
#include "sampler/pages/slider/QLSamplerSlider.h"

QLFlangerComponent::QLFlangerComponent (QLLayerParameterHolder& h)
    : QLEffectPanel (h, "altflanger", "FLANGER", 74, false)
{
    auto* delay = addKnob ("altflanger_delay", "DELAY", 2);
    auto* depth = addKnob ("altflanger_depth", "DEPTH", 3);
    // Some ids differ from their titles: RATE is altflanger_speed and FB is altflanger_fb.
    auto* rate = addKnob ("altflanger_speed", "RATE", 6);
    auto* feedback = addKnob ("altflanger_fb", "FB", 11);
    auto* mix = addKnob ("altflanger_mix", "MIX", 8);
    auto* lfo = addKnob ("altflanger_lfo", "LFO", 8);

    createRoot();
    addPowerNode (addHeader (false), 110.0f);
    auto* row = addRow (addBody (2.0f, 10.0f));
    row->setFlexGrow (1.0f);
    // Shares the row's spare room as five equal gaps, so no knob needs a margin.
    row->setJustifyContent (QLFlexNode::Justify::SpaceBetween);
    // This list sets the order from left to right, apart from the order the knobs were made in.
    for (auto* knob : { delay, depth, rate, feedback, mix, lfo })
        addControlNode (row, knob);

    setSize (250, 100);
}

QLFlangerComponent::~QLFlangerComponent() = default;
