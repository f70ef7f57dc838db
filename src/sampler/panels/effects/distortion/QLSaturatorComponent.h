/*
 * Declares an effect panel whose constructor does all the building, leaving no separate setup call
 * to its owner.
 */
#pragma once

#include "sampler/panels/effects/QLEffectPanel.h"

/** The saturator's panel: one amount knob. */
class QLSaturatorComponent : public QLEffectPanel
{
public:
    explicit QLSaturatorComponent (QLLayerParameterHolder& holder);
    ~QLSaturatorComponent() override;

private:
    JUCE_DECLARE_NON_COPYABLE (QLSaturatorComponent)
};
