#pragma once

#include "sampler/panels/effects/QLEffectPanel.h"

class QLSimpleLookupSlider;
class SamplerValueListener;

/**
    The chopper's panel (amplitude modulation): rate, depth, the wave shape chosen from a menu
    of nine with a small drawing of it beside the selector, and smoothing. The drawing follows
    the selector's value at every paint, whether the user or the layer's state changed it.
*/
class QLAmplitudeModComponent : public QLEffectPanel
{
public:
    explicit QLAmplitudeModComponent (QLLayerParameterHolder& holder);
    ~QLAmplitudeModComponent() override;

    QLSimpleLookupSlider* getShapeSelector() const noexcept  { return shapeSelector; }
    /** The chosen shape: the selector's value over the nine names, 0 .. 8. */
    int getShapeIndex() const;
    /** The drawing of shape `index`, 15 pixels wide from x, between y 40 and 55. */
    static juce::Path createShapePath (int index, float x);

protected:
    void paintExtras (juce::Graphics&) override;

private:
    juce::StringArray shapeNames;
    QLSimpleLookupSlider* shapeSelector = nullptr;
    /** Repaints on every change of the selector's value, also one pushed without a notification. */
    std::unique_ptr<SamplerValueListener> shapeListener;

    JUCE_DECLARE_NON_COPYABLE (QLAmplitudeModComponent)
};
