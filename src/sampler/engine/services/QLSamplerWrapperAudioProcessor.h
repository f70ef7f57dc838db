#pragma once

#include "QLJuce.h"

#include <functional>

class QLSamplerAudioProcessor;

/** What the output runs in sampler mode: renders the sampler and then hands the block to the
    recorder hook (the audition recorder, which records what the sampler plays). Neither is owned. */
class QLSamplerWrapperAudioProcessor : public juce::AudioProcessor
{
public:
    explicit QLSamplerWrapperAudioProcessor (QLSamplerAudioProcessor& sampler);

    /** Called with every rendered block, on the audio thread. */
    std::function<void (juce::AudioBuffer<float>&)> recorderHook;

    const juce::String getName() const override  { return "Ferrite wrapper"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    double getTailLengthSeconds() const override  { return 0.0; }
    bool acceptsMidi() const override  { return true; }
    bool producesMidi() const override  { return false; }
    juce::AudioProcessorEditor* createEditor() override  { return nullptr; }
    bool hasEditor() const override  { return false; }
    int getNumPrograms() override  { return 1; }
    int getCurrentProgram() override  { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override  { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    QLSamplerAudioProcessor& sampler;
};
