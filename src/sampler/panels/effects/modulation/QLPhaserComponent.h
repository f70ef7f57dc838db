#pragma once

#include "sampler/panels/effects/QLEffectPanel.h"

/** The phaser's panel: rate, sweep minimum and maximum, feedback and wet level. */
class QLPhaserComponent : public QLEffectPanel
{
public:
    explicit QLPhaserComponent (QLLayerParameterHolder& holder);
    ~QLPhaserComponent() override;

private:
    JUCE_DECLARE_NON_COPYABLE (QLPhaserComponent)
};
