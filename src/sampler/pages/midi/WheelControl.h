#pragma once

#include "QLJuce.h"

#include <atomic>

class QLSamplerAudioProcessor;

/**
    The start-offset nudge of the page's commands: steps up and down add up and are applied
    together 33 ms after the last one, each moving slot 0's "layer_startoffset" by 0.001 within
    0..1. One instance for the program, made by the first nudge with the page's engine; steps
    before it exists are ignored. Message thread (the counter is atomic all the same).
*/
class WheelControl : private juce::Timer
{
public:
    explicit WheelControl (QLSamplerAudioProcessor* processor);
    ~WheelControl() override;

    /** The instance, made with the engine on the first call (later engines are ignored). */
    static WheelControl& getInstance (QLSamplerAudioProcessor* processor);
    /** The instance when it exists, else null. */
    static WheelControl* getInstanceIfExists() noexcept;
    /** Drops the instance (the program keeps it; tests start afresh). */
    static void deleteInstance();

    static void stepDown();
    static void stepUp();

    int getPendingSteps() const noexcept  { return pendingSteps.load(); }
    /** How many times gathered steps were applied. */
    int getNumApplied() const noexcept  { return applied; }

private:
    void step (int delta);
    void timerCallback() override;

    QLSamplerAudioProcessor* processor = nullptr;
    bool enabled = false;
    std::atomic<int> pendingSteps { 0 };
    int applied = 0;

    JUCE_DECLARE_NON_COPYABLE (WheelControl)
};

/** The MIDI designator's channel menu result: a still existing slider is set (asynchronously
    notified) to the normalised "layer_midi" of result - 1; 0 does nothing. */
void setMidiChannelFromMenu (int result, juce::Slider* slider);
