#pragma once

#include "foundation/audio/QLPlainAudioProcessor.h"

#include <functional>

/** What the output runs in sampler mode: renders the sampler and then hands the block to the
    recorder hook (the audition recorder, which records what the sampler plays). Neither is owned. */
class QLSamplerWrapperAudioProcessor : public QLPlainAudioProcessor
{
public:
    /** The sampler engine's processor (any processor runs the same way). */
    explicit QLSamplerWrapperAudioProcessor (juce::AudioProcessor& sampler);

    /** Called on the audio thread when a block's MIDI holds a note-on (velocity above 0), before
        the block renders: the player starts an armed recording with it. */
    std::function<void()> triggerHook;

    /** Called with every rendered block, on the audio thread. */
    std::function<void (juce::AudioBuffer<float>&)> recorderHook;

    const juce::String getName() const override  { return "Ferrite wrapper"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    bool acceptsMidi() const override  { return true; }

private:
    juce::AudioProcessor& sampler;
};
