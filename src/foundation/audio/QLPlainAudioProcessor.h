#pragma once

#include "QLJuce.h"

/**
    The base of the program's own audio processors that only process blocks: no editor, no MIDI,
    one program, no tail and no saved state. Subclasses give the name and the block processing and
    override only what differs.
*/
class QLPlainAudioProcessor : public juce::AudioProcessor
{
public:
    using juce::AudioProcessor::AudioProcessor;

    double getTailLengthSeconds() const override  { return 0.0; }
    bool acceptsMidi() const override  { return false; }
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
};
