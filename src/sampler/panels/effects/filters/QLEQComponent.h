#pragma once

#include "sampler/panels/effects/QLEffectPanel.h"

/** The three-band equaliser's panel ("EQ"): input gain, bass, mid and treble with their frequencies, output gain; a row of four columns. */
class QLEQComponent : public QLEffectPanel
{
public:
    explicit QLEQComponent (QLLayerParameterHolder& holder);
    ~QLEQComponent() override;

private:
    JUCE_DECLARE_NON_COPYABLE (QLEQComponent)
};
