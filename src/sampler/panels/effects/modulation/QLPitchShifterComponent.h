#pragma once

#include "sampler/panels/effects/QLEffectPanel.h"

/** The pitch shifter's panel ("SHIFTER"): amount, dry and wet (overlap and window have no control). */
class QLPitchShifterComponent : public QLEffectPanel
{
public:
    explicit QLPitchShifterComponent (QLLayerParameterHolder& holder);
    ~QLPitchShifterComponent() override;

private:
    JUCE_DECLARE_NON_COPYABLE (QLPitchShifterComponent)
};
