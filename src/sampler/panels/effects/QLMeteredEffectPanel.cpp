#include "sampler/panels/effects/QLMeteredEffectPanel.h"

#include "platform/flex/QLFlexNode.h"
#include "sampler/engine/slot/QLLayerParameterHolder.h"
#include "sampler/panels/base/QLOnOffButton.h"
#include "sampler/panels/base/QLVUMeterComponent.h"

QLMeteredEffectPanel::QLMeteredEffectPanel (QLLayerParameterHolder& h, const juce::String& prefix, const juce::String& text,
                                            int width, const juce::String& effect, int index)
    : QLEffectPanel (h, prefix, text, width, false), effectName (effect), meterIndex (index)
{
}

QLMeteredEffectPanel::~QLMeteredEffectPanel()
{
    stopTimer();
    powerButton->getToggleStateValue().removeListener (this);
    // The tree first, then the meter: the controls and the power button go with the panel.
    QLFlexNode::freeRecursive (root);
    root = nullptr;
    meter.reset();
}

void QLMeteredEffectPanel::createMeter()
{
    meter = std::make_unique<QLVUMeterComponent>();
    meter->setFalloff (2.5f);
    meter->setHold (1.5f);
    meter->setVertical (false);
    addAndMakeVisible (meter.get());
    // The reduction mode clears the fall-off it was given: its meter rests at 1 and shows no fall.
    meter->setMode (QLVUMeterComponent::monochromeReversed);
    powerButton->getToggleStateValue().addListener (this);
}

void QLMeteredEffectPanel::valueChanged (juce::Value& value)
{
    if ((float) value.getValue() > 0.5f)
    {
        startTimer (30);
        return;
    }
    meter->clear();
    stopTimer();
    timerCallback();
}

void QLMeteredEffectPanel::timerCallback()
{
    meter->setLevel (holder->getEffectMeterLevel (effectName, meterIndex));
}
