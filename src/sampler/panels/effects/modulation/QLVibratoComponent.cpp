/*
 * Builds the vibrato's panel: two knobs at the ends of a row, in a body of fixed width.
 */
#include "sampler/panels/effects/modulation/QLVibratoComponent.h"

#include "platform/flex/QLFlexNode.h"
#include "sampler/pages/slider/QLSamplerSlider.h"

QLVibratoComponent::QLVibratoComponent (QLLayerParameterHolder& h)
    : QLEffectPanel (h, "vibrato", "VIBRATO", 74, false)
{
    auto* freq = addKnob ("vibrato_freq", "FREQ", 5);
    auto* depth = addKnob ("vibrato_depth", "DEPTH", 3);

    createRoot();
    addPowerNode (addHeader (false), 100.0f);
    auto* body = addBody (2.0f, 20.0f);
    // The row spans this width, not the panel's 110 pixels, so this number decides how far apart
    // the knobs stand.
    body->setWidth (75.0f);
    auto* row = addRow (body);
    row->setFlexGrow (1.0f);
    // With two knobs, all the spare room falls between them.
    row->setJustifyContent (QLFlexNode::Justify::SpaceBetween);
    addControlNode (row, freq);
    addControlNode (row, depth);

    setSize (110, 100);
}

QLVibratoComponent::~QLVibratoComponent() = default;
