/*
 * Builds the bass enhancer's panel in its constructor: the four knobs first, then the layout tree
 * that takes their pointers.
 */
#include "sampler/panels/effects/distortion/QLBassEnhancerComponent.h"

#include "platform/flex/QLFlexNode.h"
#include "sampler/pages/slider/QLSamplerSlider.h"

QLBassEnhancerComponent::QLBassEnhancerComponent (QLLayerParameterHolder& h)
    : QLEffectPanel (h, "be", "BASS ENHANCER", 112, true)
{
    auto* freq = addKnob ("be_freq", "FREQ", 8);
    auto* drive = addKnob ("be_drive", "DRIVE", 8);
    auto* amount = addKnob ("be_amount", "AMOUNT", 4);
    auto* out = addKnob ("be_out", "OUT", 12);

    createRoot();
    addPowerNode (addHeader (false), 137.0f);
    auto* row = addRow (addBody (2.0f, 3.0f));
    for (auto* knob : { freq, drive, amount, out })
        addControlNode (row, knob);

    // JUCE calls resized() from within setSize, so the size is set once the knobs and nodes exist.
    setSize (170, 100);
}

QLBassEnhancerComponent::~QLBassEnhancerComponent() = default;
