#pragma once

#include "audition/io/QLWriteAudioOutput.h"

#include <atomic>
#include <memory>

/**
    The recorder stage of the audition chain, the last before the output: passes its input
    through and, while a recording runs, copies every block into a QLWriteAudioOutput that writes
    the files on its own thread. A recording may be armed to wait for a trigger (a MIDI note-on)
    and ends with one block faded from 1 to 0. Owned by the player, which starts and stops it
    under its lock on the message thread; blocks arrive on the audio thread.
*/
class QLAudioRecorder : public juce::AudioSource
{
public:
    explicit QLAudioRecorder (juce::AudioSource* input);
    ~QLAudioRecorder() override;

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;
    /** Records a block rendered elsewhere (the sampler in sampler mode), with the same arming
        and closing fade as the blocks of the input. Audio thread. */
    void recordBlock (const juce::AudioSourceChannelInfo& info);

    /** Starts a new recording (a previous one is completed first). Returns true. */
    bool startRecording (const juce::File& file, double sampleRate, bool waitForTrigger, int bitDepth, int stemChannels);
    /** Completes the recording, writing its stems when stemSwitch is non-zero, and returns the
        main file's path; empty when nothing was recording. */
    juce::String stopRecording (int stemSwitch);

    bool isWaitingForTrigger() const;
    /** Starts an armed recording with the next block. Any thread. */
    void trigger();
    bool isRecording() const;
    bool isFinishing() const noexcept  { return finishing; }
    void setFinishing (bool shouldFinish) noexcept  { rampDone = false; finishing = shouldFinish; }
    /** Audio thread: the sampler's separate outputs for the stems. */
    bool writeDirect (const juce::AudioBuffer<float>& buffer, int numSamples);
    float getRecordedSeconds() const;

private:
    std::atomic<bool> finishing { false };
    std::atomic<bool> rampDone { false };

    juce::AudioSource* input;
    std::unique_ptr<QLWriteAudioOutput> writer;

    // Guards writer between the message thread (which replaces and deletes it) and the audio and
    // MIDI threads (which use it). The audio thread only tries it: a block that meets a start or
    // stop in progress is played but not recorded, so the audio thread never waits.
    mutable juce::SpinLock writerLock;

    JUCE_DECLARE_NON_COPYABLE (QLAudioRecorder)
};
