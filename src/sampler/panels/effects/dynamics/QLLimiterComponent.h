#pragma once

#include "sampler/panels/effects/QLMeteredEffectPanel.h"

/** The limiter's panel: input, threshold, output, attack and release, with its gain-reduction meter (meter output 8) beside the power button. */
class QLLimiterComponent : public QLMeteredEffectPanel
{
public:
    explicit QLLimiterComponent (QLLayerParameterHolder& holder);
    ~QLLimiterComponent() override;

private:
    JUCE_DECLARE_NON_COPYABLE (QLLimiterComponent)
};
