#pragma once

#include "sampler/panels/effects/QLEffectPanel.h"

/** The reverb's panel: size, damping, width, dry and wet (freeze has no control). */
class QLReverbComponent : public QLEffectPanel
{
public:
    explicit QLReverbComponent (QLLayerParameterHolder& holder);
    ~QLReverbComponent() override;

private:
    JUCE_DECLARE_NON_COPYABLE (QLReverbComponent)
};
