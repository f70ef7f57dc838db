#pragma once

#include "sampler/panels/effects/QLEffectPanel.h"

/** The ring modulator's panel ("RING MOD"): frequency and depth. */
class QLRingModComponent : public QLEffectPanel
{
public:
    explicit QLRingModComponent (QLLayerParameterHolder& holder);
    ~QLRingModComponent() override;

private:
    JUCE_DECLARE_NON_COPYABLE (QLRingModComponent)
};
