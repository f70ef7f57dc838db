#pragma once

#include "sampler/panels/effects/QLEffectPanel.h"

/** The bit crusher's panel ("DOWNGRADE"): amount and bit depth on the left, the post filter pushed to the right edge at any width. */
class QLDegradeComponent : public QLEffectPanel
{
public:
    explicit QLDegradeComponent (QLLayerParameterHolder& holder);
    ~QLDegradeComponent() override;

private:
    JUCE_DECLARE_NON_COPYABLE (QLDegradeComponent)
};
