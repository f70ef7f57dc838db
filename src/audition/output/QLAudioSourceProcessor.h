#pragma once

#include "QLJuce.h"

#include <boost/signals2.hpp>

/** Turns the player's audio-source chain into a juce::AudioProcessor that an output can run:
    each block has the source fill the whole buffer and then announces its sample count on
    blockRendered (on the audio thread; the player's per-block hook listens). MIDI is ignored. */
class QLAudioSourceProcessor : public juce::AudioProcessor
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

    double getTailLengthSeconds() const override  { return 0.0; }
    bool acceptsMidi() const override  { return false; }
    bool producesMidi() const override  { return false; }
    juce::AudioProcessorEditor* createEditor() override  { return nullptr; }
    bool hasEditor() const override  { return false; }
    int getNumPrograms() override  { return 0; }
    int getCurrentProgram() override  { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override  { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    juce::AudioSource* source;
    bool ownsSource;
    juce::AudioSourceChannelInfo info;
    juce::AudioBuffer<float> scratch;

    JUCE_DECLARE_NON_COPYABLE (QLAudioSourceProcessor)
};
