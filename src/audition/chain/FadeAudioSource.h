#pragma once

#include "QLJuce.h"

#include <atomic>

/**
    The automatic fade-out before the end of the play range. The owner arms it by writing length,
    progress and delay (in output samples) and then setting fadeOut; every later block ramps
    linearly from 1 - progress / length to 1 - (progress + d) / length over the d samples from the
    delay to the end of the block. Once the ramp reaches 0 the output stays silent until the next
    prepareToPlay, which disarms it. The audition player arms it from its per-block hook on the
    audio thread and sets restart from play while the chain is detached.
*/
class FadeAudioSource : public juce::AudioSource
{
public:
    explicit FadeAudioSource (juce::AudioSource* input, bool ownsInput = false);
    ~FadeAudioSource() override;

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    /** Sets length, progress and delay and then the fade-out flag. */
    void arm (int lengthSamples, int progressSamples, int delaySamples);

    std::atomic<bool> restart { false };
    std::atomic<bool> fadeOut { false };
    std::atomic<int> length { 0 };
    std::atomic<int> progress { 0 };
    std::atomic<int> delay { 0 };

private:
    juce::AudioSource* input;
    bool ownsInput;

    JUCE_DECLARE_NON_COPYABLE (FadeAudioSource)
};
