#pragma once

#include "foundation/audio/QLPlainAudioProcessor.h"

#include <boost/signals2.hpp>

/** Turns the player's audio-source chain into a juce::AudioProcessor that an output can run:
    each block has the source fill the whole buffer and then announces its sample count on
    blockRendered (on the audio thread; the player's per-block hook listens). MIDI is ignored. */
class QLAudioSourceProcessor : public QLPlainAudioProcessor
{
public:
    explicit QLAudioSourceProcessor (juce::AudioSource* source, bool ownsSource = false);
    ~QLAudioSourceProcessor() override;

    boost::signals2::signal<void (int)> blockRendered;

    const juce::String getName() const override  { return "AudioSource wrapper"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    const juce::String getInputChannelName (int channelIndex) const override   { return juce::String (channelIndex + 1); }
    const juce::String getOutputChannelName (int channelIndex) const override  { return juce::String (channelIndex + 1); }

    int getNumPrograms() override  { return 0; }

private:
    juce::AudioSource* source;
    bool ownsSource;
    juce::AudioSourceChannelInfo info;
    juce::AudioBuffer<float> scratch;

    JUCE_DECLARE_NON_COPYABLE (QLAudioSourceProcessor)
};
