#pragma once

#include "sampler/panels/effects/QLEffectPanel.h"

/** The bass enhancer's panel: frequency, drive, amount and output, laid out at the panel's width. */
class QLBassEnhancerComponent : public QLEffectPanel
{
public:
    explicit QLBassEnhancerComponent (QLLayerParameterHolder& holder);
    ~QLBassEnhancerComponent() override;

private:
    JUCE_DECLARE_NON_COPYABLE (QLBassEnhancerComponent)
};
