#pragma once

#include "sampler/panels/effects/QLEffectPanel.h"

class QLVUMeterComponent;

/**
    An effect panel with a reduction meter of one of its effect's meter outputs (the limiter's and
    the compressor's): the meter is read every 30 ms while the power button is on, whoever turned
    it on (a click, or the rack pushing the layer's state). Turning it off clears the meter, stops
    the reading and reads once more, so the meter ends on the effect's resting value.
*/
class QLMeteredEffectPanel : public QLEffectPanel,
                             public juce::Value::Listener,
                             public juce::Timer
{
public:
    ~QLMeteredEffectPanel() override;

    void valueChanged (juce::Value&) override;
    void timerCallback() override;

    QLVUMeterComponent* getMeter() const noexcept  { return meter.get(); }
    const juce::String& getMeteredEffect() const noexcept  { return effectName; }
    int getMeterIndex() const noexcept  { return meterIndex; }

protected:
    /** The meter reads output `meterIndex` of the effect `effectName` ("limiter", "stcomp"). */
    QLMeteredEffectPanel (QLLayerParameterHolder& holder, const juce::String& prefix, const juce::String& title,
                          int titleWidth, const juce::String& effectName, int meterIndex);

    /** Made after the knobs, as the panel's last control; set up for a horizontal reduction meter. */
    void createMeter();

    std::unique_ptr<QLVUMeterComponent> meter;

private:
    juce::String effectName;
    int meterIndex;

    JUCE_DECLARE_NON_COPYABLE (QLMeteredEffectPanel)
};
