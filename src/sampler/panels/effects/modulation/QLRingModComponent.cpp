/*
 * Builds the ring modulator's panel: two knobs side by side without margins, under a header filled
 * by the power button.
 */
#include "sampler/panels/effects/modulation/QLRingModComponent.h"

#include "platform/flex/QLFlexNode.h"
#include "sampler/pages/slider/QLSamplerSlider.h"

QLRingModComponent::QLRingModComponent (QLLayerParameterHolder& h)
    : QLEffectPanel (h, "ringmod", "RING MOD", 74, false)
{
    auto* freq = addKnob ("ringmod_freq", "FREQ", 8);
    auto* depth = addKnob ("ringmod_depth", "DEPTH", 5);

    createRoot();
    // Wider than the panel: the whole title box is the power button's.
    addPowerNode (addHeader (false), 125.0f);
    auto* row = addRow (addBody (2.0f, 15.0f));
    addControlNode (row, freq);
    addControlNode (row, depth);

    // Set last, as JUCE calls resized() from here and the nodes should be there by then.
    setSize (110, 100);
}

QLRingModComponent::~QLRingModComponent() = default;
