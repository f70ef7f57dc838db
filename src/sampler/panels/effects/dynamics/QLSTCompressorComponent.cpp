/*
 * Builds the compressor's panel: six knobs, then the meter, then the nodes that place them. The
 * header holds the power button and the meter, the body one row of knobs in two sizes. The base
 * class gets the effect's name and meter output and does the reading.
 */
#include "sampler/panels/effects/dynamics/QLSTCompressorComponent.h"

#include "platform/flex/QLFlexNode.h"
#include "sampler/pages/slider/QLSamplerSlider.h"
#include "sampler/panels/base/QLVUMeterComponent.h"

QLSTCompressorComponent::QLSTCompressorComponent (QLLayerParameterHolder& h)
    : QLMeteredEffectPanel (h, "stcomp", "COMPRESSOR", 102, "stcomp", 12)
{
    auto* attack = addKnob ("stcomp_attack", "ATTACK", -2);
    auto* release = addKnob ("stcomp_release", "RELEASE", -2);
    auto* threshold = addKnob ("stcomp_threshold", "THRESH", 3);
    auto* ratio = addKnob ("stcomp_ratio", "RATIO", 5);
    auto* knee = addKnob ("stcomp_knee", "KNEE", 3);
    auto* makeup = addKnob ("stcomp_makeup", "MAKEUP", 3);
    // Fills the inherited meter pointer, which the header node below needs.
    createMeter();

    using Edge = QLFlexNode::Edge;
    createRoot();
    auto* header = addHeader (true);
    addPowerNode (header, 125.0f);
    // Button 125, margin 5 and meter 120 come to 250 of the 285 pixels.
    auto* meterNode = addControlNode (header, meter.get(), 120.0f, 12.0f);
    meterNode->setMargin (Edge::Left, 5.0f);
    meterNode->setMargin (Edge::Top, 2.0f);
    auto* row = addRow (addBody (3.0f, 10.0f));
    // The smaller knobs get 8 pixels above their 32, so each takes 40 in height.
    addControlNode (row, attack, 32.0f, 32.0f)->setMargin (Edge::Top, 8.0f);
    auto* releaseNode = addControlNode (row, release, 32.0f, 32.0f);
    releaseNode->setMargin (Edge::Top, 8.0f);
    // Flex margins add up instead of merging: 5 here and 5 on the threshold knob leave 10 between
    // the two, while attack and release are 5 apart.
    releaseNode->setMargin (Edge::Horizontal, 5.0f);
    addControlNode (row, threshold)->setMargin (Edge::Horizontal, 5.0f);
    addControlNode (row, ratio)->setMargin (Edge::Horizontal, 5.0f);
    auto* kneeNode = addControlNode (row, knee, 32.0f, 32.0f);
    kneeNode->setMargin (Edge::Top, 8.0f);
    kneeNode->setMargin (Edge::Horizontal, 5.0f);
    addControlNode (row, makeup)->setMargin (Edge::Horizontal, 5.0f);

    setSize (285, 100);
}

QLSTCompressorComponent::~QLSTCompressorComponent() = default;
