#pragma once

#include "sampler/panels/effects/QLEffectPanel.h"

/** The vibrato's panel: frequency and depth. */
class QLVibratoComponent : public QLEffectPanel
{
public:
    explicit QLVibratoComponent (QLLayerParameterHolder& holder);
    ~QLVibratoComponent() override;

private:
    JUCE_DECLARE_NON_COPYABLE (QLVibratoComponent)
};
