#pragma once

#include "sampler/panels/effects/QLEffectPanel.h"

/** The ping-pong shuffler's panel ("SHUFFLER"): frequency and width. */
class QLPingPongComponent : public QLEffectPanel
{
public:
    explicit QLPingPongComponent (QLLayerParameterHolder& holder);
    ~QLPingPongComponent() override;

private:
    JUCE_DECLARE_NON_COPYABLE (QLPingPongComponent)
};
