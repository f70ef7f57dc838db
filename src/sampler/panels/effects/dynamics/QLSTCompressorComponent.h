#pragma once

#include "sampler/panels/effects/QLMeteredEffectPanel.h"

/** The stereo compressor's panel: attack, release, threshold, ratio, knee and make-up, with its gain-reduction meter (meter output 12) beside the power button. */
class QLSTCompressorComponent : public QLMeteredEffectPanel
{
public:
    explicit QLSTCompressorComponent (QLLayerParameterHolder& holder);
    ~QLSTCompressorComponent() override;

private:
    JUCE_DECLARE_NON_COPYABLE (QLSTCompressorComponent)
};
