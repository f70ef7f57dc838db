#pragma once

#include "sampler/panels/effects/QLEffectPanel.h"

/** The flanger's panel: delay, depth, rate, feedback, mix and the LFO switch knob (the LFO offset has no control). */
class QLFlangerComponent : public QLEffectPanel
{
public:
    explicit QLFlangerComponent (QLLayerParameterHolder& holder);
    ~QLFlangerComponent() override;

private:
    JUCE_DECLARE_NON_COPYABLE (QLFlangerComponent)
};
