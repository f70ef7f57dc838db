/*
 * Builds the stereo panner's panel: volume and pan next to each other in the body, the power
 * button in the header.
 */
#include "sampler/panels/effects/spatial/QLStereoPannerComponent.h"

#include "platform/flex/QLFlexNode.h"
#include "sampler/pages/slider/QLSamplerSlider.h"

QLStereoPannerComponent::QLStereoPannerComponent (QLLayerParameterHolder& h)
    : QLEffectPanel (h, "stpanner", "STEREO PANNER", 108, true)
{
    auto* volume = addKnob ("stpanner_volume", "VOLUME", 0);
    auto* pan = addKnob ("stpanner_pan", "PAN", 11);

    createRoot();
    addPowerNode (addHeader (false), 130.0f);
    auto* row = addRow (addBody (2.0f, 28.0f));
    addControlNode (row, volume);
    // The 10 pixels lie between the two knobs, as the margin is on the left of the second.
    addControlNode (row, pan)->setMargin (QLFlexNode::Edge::Left, 10.0f);

    // Comes after the nodes, since a change of size makes JUCE call resized() at once.
    setSize (145, 100);
}

QLStereoPannerComponent::~QLStereoPannerComponent() = default;
