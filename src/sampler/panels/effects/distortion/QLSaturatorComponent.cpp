/*
 * Builds a 130 by 100 panel with the power button in its header and a single knob in its body.
 */
#include "sampler/panels/effects/distortion/QLSaturatorComponent.h"

#include "platform/flex/QLFlexNode.h"
#include "sampler/pages/slider/QLSamplerSlider.h"

QLSaturatorComponent::QLSaturatorComponent (QLLayerParameterHolder& h)
    : QLEffectPanel (h, "saturator", "SATURATOR", 90, false)
{
    auto* amount = addKnob ("saturator_amount", "AMOUNT", 0);

    createRoot();
    addPowerNode (addHeader (false), 110.0f);
    // Reads from the inside out: a body, a row in it, the knob in the row.
    addControlNode (addRow (addBody (2.0f, 45.0f)), amount);

    setSize (130, 100);
}

QLSaturatorComponent::~QLSaturatorComponent() = default;
