#pragma once

#include "QLJuce.h"

/**
    A device type "Null" with one output device that plays into nothing: its own thread calls the
    audio callback in real time, in blocks of 512 frames at 48 kHz, with two outputs. Tests and
    benchmarks choose it (through the "testOutputDevice" preference) where there is no sound card.
    Constructed with a rate of 0 it stands for a device in exclusive use elsewhere: it opens, but
    reports a current rate of 0 and never calls back. Without a clock it opens and prepares its
    callback like the real one but never calls it, so a test can pull blocks itself.

    Given a recording file, the clocked device appends every block it plays to it, as raw
    interleaved 32-bit float stereo at 48 kHz (what a sound card would have been given), so
    that a test of the whole program can judge what it would have heard.
*/
class QLNullAudioIODeviceType : public juce::AudioIODeviceType
{
public:
    explicit QLNullAudioIODeviceType (double reportedRate = 48000.0, bool runsClock = true,
                                      const juce::File& recording = {});

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool) const override  { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override  { return true; }
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName) override;

    static constexpr int blockSize = 512;

private:
    double reportedRate;
    bool runsClock;
    juce::File recording;
};
