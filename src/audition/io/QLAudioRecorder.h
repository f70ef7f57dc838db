#pragma once

#include "QLJuce.h"

#include <atomic>

/**
    The recorder stage of the audition chain: records what passes when a recording runs. The
    recording pipeline that writes the files comes with the audition I/O work; until then the
    stage passes audio through, never records and startRecording reports false.
*/
class QLAudioRecorder : public juce::AudioSource
{
public:
    explicit QLAudioRecorder (juce::AudioSource* input);

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    /** False: nothing records yet. */
    bool startRecording (const juce::File& file, double sampleRate, bool waitForTrigger, int bitDepth, int stemChannels);
    /** The recorded file's path; empty while nothing records. */
    juce::String stopRecording (int stemSwitch);

    bool isRecording() const noexcept  { return recording; }
    bool isFinishing() const noexcept  { return finishing; }
    float getRecordedSeconds() const noexcept  { return 0.0f; }

    std::atomic<bool> finishing { false };
    std::atomic<bool> rampDone { false };

private:
    juce::AudioSource* input;
    std::atomic<bool> recording { false };
};
