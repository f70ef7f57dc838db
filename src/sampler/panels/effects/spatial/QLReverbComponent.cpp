/*
 * Builds the reverb's panel: the knobs that shape the room stand at the left of the row, the dry
 * and wet levels at the right. The header has a fixed width and the power button takes its width
 * from it.
 */
#include "sampler/panels/effects/spatial/QLReverbComponent.h"

#include "platform/flex/QLFlexNode.h"
#include "sampler/pages/slider/QLSamplerSlider.h"

QLReverbComponent::QLReverbComponent (QLLayerParameterHolder& h)
    : QLEffectPanel (h, "reverb", "REVERB", 60, false)
{
    auto* size = addKnob ("reverb_size", "SIZE", 8);
    auto* damping = addKnob ("reverb_damping", "DAMPING", 0);
    auto* width = addKnob ("reverb_width", "WIDTH", 10);
    auto* dry = addKnob ("reverb_dry", "DRY", 10);
    auto* wet = addKnob ("reverb_wet", "WET", 10);

    createRoot();
    auto* header = addHeader (false);
    header->setWidth (80.0f);
    // No width of its own: the button stretches across the header.
    addPowerNode (header, QLFlexNode::undefined);
    auto* row = addRow (addBody (2.0f, 3.0f));
    for (auto* knob : { size, damping, width })
        addControlNode (row, knob);
    // Separates the two groups; without it the dry knob would follow directly after the width
    // knob.
    addFiller (row, 0.8f);
    addControlNode (row, dry);
    addControlNode (row, wet);

    setSize (205, 100);
}

QLReverbComponent::~QLReverbComponent() = default;
