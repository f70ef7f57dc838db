#pragma once

#include "audition/output/AbstractAudioPlayerDelegate.h"

/**
    The sound-card output: a juce::AudioDeviceManager (ALSA, or JACK where present) opened from
    the stored "audioDeviceSetup" with two outputs and no input, and a juce::AudioProcessorPlayer
    as its callback that runs the attached processor. The device stays open while the output
    lives; processors are attached and detached any number of times.

    The manager offers the system's device types and, last, the Null device of the platform
    layer, so that a machine without sound can still audition silently. A device that does not
    run once `start` has opened the stored or default one (a sound server that is not there, a
    card that is gone or in use) is told once, there, and the Null device takes its place. With the preference
    "testOutputDevice" set to "Null" ("Null 0 Hz", "Null Manual") it offers only that Null device
    (at 0 Hz, without a clock), so tests and benchmarks run without a sound card; with
    "testOutputRecording" naming a file as well, the clocked Null device records what it plays.
*/
class AudioCardOutput : public AbstractAudioPlayerDelegate,
                        private juce::ChangeListener
{
public:
    AudioCardOutput();
    ~AudioCardOutput() override;

    juce::String start() override;
    void close() override;
    void setSource (juce::AudioProcessor* processor) override;
    void removeSource() override;
    bool hasSource() override;
    bool isAttached() override;
    double getOutputSampleRate() override;
    juce::String getOutputName() override;
    juce::AudioProcessorPlayer* getProcessorPlayer() override  { return &processorPlayer; }

    juce::AudioDeviceManager& getDeviceManager() noexcept  { return deviceManager; }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    bool deviceRuns();
    void goOnWithTheNullDevice (const juce::String& error);

    juce::AudioDeviceManager deviceManager;
    juce::AudioProcessorPlayer processorPlayer;

    JUCE_DECLARE_NON_COPYABLE (AudioCardOutput)
};
