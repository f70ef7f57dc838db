#pragma once

#include "QLJuce.h"

#include <atomic>

class QLCFDictionary;

/**
    What the audition player needs of the sampler engine: an audio processor it can run on the
    output while sampler mode is on, its rack state restored from bytes, the store of recordings,
    and the prepared flag that stopping clears. The sampler subsystem derives its engine from this
    class; until then it renders silence and keeps the state bytes it was given.
*/
class QLSamplerAudioProcessor : public juce::AudioProcessor
{
public:
    QLSamplerAudioProcessor();
    ~QLSamplerAudioProcessor() override;

    const juce::String getName() const override  { return "Ferrite"; }
    void prepareToPlay (double, int) override  { prepared = true; }
    void releaseResources() override  { prepared = false; }
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override  { buffer.clear(); }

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
    void getStateInformation (juce::MemoryBlock& destData) override  { destData = state; }
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** Renders the current slot offline at the note and returns the result text (the written
        file's path); empty while the engine cannot render. */
    virtual juce::String render (int note, QLCFDictionary* properties);

    /** Adds a recorded file to the sampler's recordings. */
    virtual void addRecording (const juce::String& path, const QLCFDictionary* metadata);

    /** The bytes of the last setStateInformation. */
    const juce::MemoryBlock& getRestoredState() const noexcept  { return state; }
    int getNumRecordings() const noexcept  { return recordings.size(); }

    std::atomic<bool> prepared { false };

private:
    juce::MemoryBlock state;
    juce::StringArray recordings;
};
