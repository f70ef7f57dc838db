#pragma once

#include "foundation/audio/QLMonitorMatrixSettings.h"

#include <array>
#include <atomic>

/**
    The output monitor matrix of the audition chain: pulls its input (the sample-rate stage) into
    a scratch block of up to 25 channels and gives each output channel n the sum of the source
    channels routed to leg n, at the leg's volume (silence when muted). With the reverse flag the
    legs feed the outputs in reverse order. Two sum/difference switches (mid/side encode and
    decode), when either is set, the input has more than one channel and the routing is the
    identity, replace channels 0 and 1 by their sum and their difference.

    A conversion's read chain sets transfer routing instead: output channel j then takes the j-th
    source channel of the channel map (setChannelMap), unscaled, and the legs are not used; the
    settings still decide whether mid/side decoding applies (only when they are the identity).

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

    /** Routes by the channel map instead of by the legs (the transfer chain sets it at once). */
    void setTransferRouting (bool shouldRouteByMap) noexcept  { transferRouting = shouldRouteByMap; }
    bool isTransferRouting() const noexcept  { return transferRouting; }

    /** Each set bit, in ascending order, feeds the next output channel from 0 (at most 25). An
        empty set is a programming error (asserted) and keeps the current map. Until a map is
        given, output j takes source channel j. Call it while the chain is not running. */
    void setChannelMap (const juce::BigInteger& channels);
    /** The source channel output j takes under transfer routing, or -1 when none. */
    int getMappedChannel (int output) const noexcept;

    /** How many input channels the matrix pulls (the splitter's channel count, at least 2). */
    void setNumInputChannels (int count)  { numInputs = juce::jlimit (1, QLMonitorMatrixSettings::numLegs, count); }

    QLMonitorMatrixSettings settings;
    std::atomic<bool> sumDifferenceEncode { false };
    std::atomic<bool> sumDifferenceDecode { false };

private:
    juce::AudioSource* input;
    juce::AudioBuffer<float> scratch;
    std::atomic<int> numInputs { 2 };
    bool transferRouting = false;
    bool channelMapSet = false;
    std::array<int, QLMonitorMatrixSettings::numLegs> channelMap {};
    int channelMapSize = 0;

    JUCE_DECLARE_NON_COPYABLE (QLMonitorMatrix)
};
