#pragma once

#include "audition/io/QLWriteAudioOutput.h"
#include "sampler/engine/output/QLSamplerRecorder.h"

#include <atomic>
#include <functional>
#include <memory>

/**
    The recorder stage of the audition chain, the last before the output: passes its input
    through and, while a recording runs, copies every block into a QLWriteAudioOutput that writes
    the files on its own thread. A recording may be armed to wait for a trigger (a MIDI note-on)
    and ends with one block faded from 1 to 0. Owned by the player, which starts and stops it
    under its lock on the message thread; blocks arrive on the audio thread.

    Audio that the writer had to drop (a disk busy for longer than its ring holds) is never lost
    silently: when the recording is completed the user is told how much through the alert
    presenter.
*/
class QLAudioRecorder : public QLSamplerRecorder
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

    /** Handed to the writer of every later recording (QLWriteAudioOutput's drainHook): tests
        and measurements stall the writer thread with it. Message thread. */
    void setWriterDrainHook (std::function<void()> hook)  { writerDrainHook = std::move (hook); }

    bool isWaitingForTrigger() const override;
    /** Starts an armed recording with the next block. Any thread. */
    void trigger() override;
    bool isRecording() const;
    bool isFinishing() const noexcept  { return finishing; }
    void setFinishing (bool shouldFinish) noexcept  { rampDone = false; finishing = shouldFinish; }
    /** Audio thread: the sampler's separate outputs for the stems. */
    bool writeDirect (const juce::AudioBuffer<float>& buffer, int numSamples);
    bool writeStems (const juce::AudioBuffer<float>& stems, int numSamples) override  { return writeDirect (stems, numSamples); }
    float getRecordedSeconds() const;

private:
    /** Deletes a writer taken out of the recorder (which completes its files) and tells the user
        of any audio it lost. */
    static void completeWriter (std::unique_ptr<QLWriteAudioOutput> old);

    std::atomic<bool> finishing { false };
    std::atomic<bool> rampDone { false };

    juce::AudioSource* input;
    std::unique_ptr<QLWriteAudioOutput> writer;

    // Guards writer between the message thread (which replaces and deletes it) and the audio and
    // MIDI threads (which use it). The audio thread only tries it: a block that meets a start or
    // stop in progress is played but not recorded, so the audio thread never waits.
    mutable juce::SpinLock writerLock;
    std::function<void()> writerDrainHook;

    JUCE_DECLARE_NON_COPYABLE (QLAudioRecorder)
};
