#pragma once

#include "foundation/audio/QLMonitorMatrixSettings.h"

#include <array>
#include <atomic>

/**
    The channel router of the audition and conversion read chains. It pulls its source (the
    sample-rate stage) into a work buffer of up to 25 channels and gives each output leg k the sum
    of the source channels routed to it, at the leg's fader position to the fourth power (1 is
    unity, 0.5 gives 0.0625), nothing when the leg is muted. Without the channel map leg k feeds
    output k (with `settings.reverse` the legs feed the outputs in reverse order); with
    `useChannelMap` leg k feeds the output that setActiveOutputs gave it, and legs without an
    entry are dropped. With `decodeMS`, identity settings and at least two outputs, outputs 0 and
    1 become the sum and the difference of source channels 0 and 1 instead (mid/side decoding).

    The audition player edits `settings` in place from the message thread while the audio thread
    reads it; a routing change lands between blocks at worst half applied, which is inaudible (the
    player changes routing only on user action). The channel map is set while the chain is not
    rendering. Blocks allocate nothing and take no lock.
*/
class QLMonitorMatrix : public juce::AudioSource
{
public:
    /** The source is not owned; a null source is reported by assertion and renders silence. */
    explicit QLMonitorMatrix (juce::AudioSource* source);
    ~QLMonitorMatrix() override = default;

    /** Prepares the source and makes a cleared work buffer of 25 channels x twice the block. */
    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    /** Releases the source and empties the channel map (the work buffer stays). */
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    /** The k-th set bit (ascending) becomes output k: legs of those numbers feed outputs 0, 1 ...
        Entries of legs not in the set are kept. A map still empty afterwards is reported by
        assertion. */
    void setActiveOutputs (const juce::BigInteger& outputs);
    /** Forgets every entry of the channel map (what releaseResources does to it). */
    void clearActiveOutputs() noexcept;
    /** The output leg k feeds under the channel map, or -1 when it has no entry. */
    int getMappedOutput (int leg) const noexcept;

    /** How many source channels the matrix pulls (the splitter's channel count): the rest of the
        work buffer is never offered to the source, which then renders no unused channels. */
    void setNumInputChannels (int count)  { numInputs = juce::jlimit (1, QLMonitorMatrixSettings::numLegs, count); }

    QLMonitorMatrixSettings settings;
    std::atomic<bool> useChannelMap { false };
    std::atomic<bool> decodeMS { false };

private:
    void renderPiece (juce::AudioBuffer<float>& output, int startSample, int numSamples);

    juce::AudioSource* source;
    juce::AudioBuffer<float> workBuffer;
    std::atomic<int> numInputs { QLMonitorMatrixSettings::numLegs };
    std::array<int, QLMonitorMatrixSettings::numLegs> channelMap;
    int numMapped = 0;

    JUCE_DECLARE_NON_COPYABLE (QLMonitorMatrix)
};
