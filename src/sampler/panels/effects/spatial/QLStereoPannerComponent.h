#pragma once

#include "sampler/panels/effects/QLEffectPanel.h"

/** The stereo panner's panel: volume and pan, laid out at the panel's width (the pan law has no control). */
class QLStereoPannerComponent : public QLEffectPanel
{
public:
    explicit QLStereoPannerComponent (QLLayerParameterHolder& holder);
    ~QLStereoPannerComponent() override;

private:
    JUCE_DECLARE_NON_COPYABLE (QLStereoPannerComponent)
};
