/*
 * Builds the pitch shifter's panel, with the shift amount at the left of the row and the dry and
 * wet levels together at the right.
 */
#include "sampler/panels/effects/modulation/QLPitchShifterComponent.h"

#include "platform/flex/QLFlexNode.h"
#include "sampler/pages/slider/QLSamplerSlider.h"

QLPitchShifterComponent::QLPitchShifterComponent (QLLayerParameterHolder& h)
    : QLEffectPanel (h, "pitch", "SHIFTER", 65, false)
{
    auto* amount = addKnob ("pitch_pitch", "AMOUNT", 0);
    auto* dry = addKnob ("pitch_dry", "DRY", 11);
    auto* wet = addKnob ("pitch_wet", "WET", 11);

    createRoot();
    addPowerNode (addHeader (false), 95.0f);
    auto* row = addRow (addBody (2.0f, 10.0f));
    addControlNode (row, amount);
    // Must stay between amount and dry: its place in the row decides which knobs are pushed right.
    addFiller (row, 1.0f);
    addControlNode (row, dry);
    addControlNode (row, wet);

    setSize (140, 100);
}

QLPitchShifterComponent::~QLPitchShifterComponent() = default;
