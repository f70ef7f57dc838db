/*
 * Gathers single wheel steps and applies them together as one change of the layer start offset.
 * stepUp and stepDown do nothing until getInstance has created the shared object; after that, step
 * adds to a pending count and a timer delivers it. One mutex guards creating, finding and deleting
 * the instance.
 */
#include "sampler/pages/midi/WheelControl.h"

#include "sampler/engine/processor/QLSamplerAudioProcessor.h"
#include "sampler/engine/parameters/QLSamplerValueMappings.h"

#include <memory>
#include <mutex>

namespace
{
std::mutex wheelControlLock;
std::unique_ptr<WheelControl> wheelControlInstance;
}

WheelControl::WheelControl (QLSamplerAudioProcessor* p) : processor (p), enabled (true)
{
    pendingSteps = 0;
}

WheelControl::~WheelControl()
{
    stopTimer();
}

WheelControl& WheelControl::getInstance (QLSamplerAudioProcessor* p)
{
    const std::lock_guard<std::mutex> guard (wheelControlLock);
    // The processor is taken only by the call that creates the instance; later calls get the
    // existing one whatever they pass.
    if (wheelControlInstance == nullptr)
        wheelControlInstance = std::make_unique<WheelControl> (p);
    return *wheelControlInstance;
}

WheelControl* WheelControl::getInstanceIfExists() noexcept
{
    const std::lock_guard<std::mutex> guard (wheelControlLock);
    return wheelControlInstance.get();
}

void WheelControl::deleteInstance()
{
    const std::lock_guard<std::mutex> guard (wheelControlLock);
    wheelControlInstance.reset();
}

void WheelControl::stepDown()
{
    if (auto* instance = getInstanceIfExists())
        instance->step (-1);
}

void WheelControl::stepUp()
{
    if (auto* instance = getInstanceIfExists())
        instance->step (1);
}

void WheelControl::step (int delta)
{
    if (! enabled)
        return;
    pendingSteps += delta;
    // Starting a running timer resets its countdown, so a burst is applied 33 ms after its last
    // step.
    startTimer (33);
}

void WheelControl::timerCallback()
{
    stopTimer();
    // Reading and clearing in one operation loses no step added meanwhile.
    const int steps = pendingSteps.exchange (0);
    if (processor == nullptr)
        return;
    const float old = processor->getLayerParameter ("layer_startoffset", 0);
    // Each step is a thousandth: 5 steps move 0.250 to 0.255, and the ends hold at 0 and 1.
    const float moved = juce::jlimit (0.0f, 1.0f, old + (float) steps / 1000.0f);
    processor->setFirstSlotParameter ("layer_startoffset", moved);
    ++applied;
}

void setMidiChannelFromMenu (int result, juce::Slider* slider)
{
    // Result 0 is a dismissed menu; 3 stands for value 2.
    if (slider != nullptr && result != 0)
        slider->setValue ((double) samplerParameterToNormalised ("layer_midi", (float) (result - 1)), juce::sendNotificationAsync);
}
