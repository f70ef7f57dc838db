#pragma once

#include "foundation/audio/QLMonitorMatrixSettings.h"

#include <atomic>

/**
    The output monitor matrix of the audition chain: pulls its input (the sample-rate stage) into
    a scratch block of up to 25 channels and gives each output channel n the sum of the source
    channels routed to leg n, at the leg's volume (silence when muted). With the reverse flag the
    legs feed the outputs in reverse order. Two sum/difference switches (mid/side encode and
    decode), when either is set, the input has more than one channel and the routing is the
    identity, replace channels 0 and 1 by their sum and their difference.

    The player edits `settings` in place from the message thread while the audio thread reads it;
    a routing change lands between blocks at worst half applied, which is inaudible (the player
    changes routing only on user action).
*/
class QLMonitorMatrix : public juce::AudioSource
{
public:
    explicit QLMonitorMatrix (juce::AudioSource* input);
    ~QLMonitorMatrix() override = default;

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    /** How many input channels the matrix pulls (the splitter's channel count, at least 2). */
    void setNumInputChannels (int count)  { numInputs = juce::jlimit (1, QLMonitorMatrixSettings::numLegs, count); }

    QLMonitorMatrixSettings settings;
    std::atomic<bool> sumDifferenceEncode { false };
    std::atomic<bool> sumDifferenceDecode { false };

private:
    juce::AudioSource* input;
    juce::AudioBuffer<float> scratch;
    std::atomic<int> numInputs { 2 };

    JUCE_DECLARE_NON_COPYABLE (QLMonitorMatrix)
};
