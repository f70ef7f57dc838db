#pragma once

#include "sampler/panels/effects/QLEffectPanel.h"

/** The high-pass and low-pass filters' panel ("LOW HIGH PASS"). */
class QLHiLowPassComponent : public QLEffectPanel
{
public:
    explicit QLHiLowPassComponent (QLLayerParameterHolder& holder);
    ~QLHiLowPassComponent() override;

private:
    JUCE_DECLARE_NON_COPYABLE (QLHiLowPassComponent)
};
