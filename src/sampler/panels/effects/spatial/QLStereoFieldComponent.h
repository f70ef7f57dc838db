#pragma once

#include "sampler/panels/effects/QLEffectPanel.h"

/** The stereo field's panel: rotation, width, centre and left/right balance, laid out at the
    panel's width. Its labels are set as text in the label font, their baseline 10 pixels below
    the knobs. */
class QLStereoFieldComponent : public QLEffectPanel
{
public:
    explicit QLStereoFieldComponent (QLLayerParameterHolder& holder);
    ~QLStereoFieldComponent() override;

protected:
    void paintLabels (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE (QLStereoFieldComponent)
};
