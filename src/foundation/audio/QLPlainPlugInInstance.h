#pragma once

#include "QLJuce.h"

/**
    A plug-in instance of the program's own, for places that host a processor as a plug-in
    (the rack's effects are juce::AudioPluginInstance): plain like QLPlainAudioProcessor, its
    description made from its name, and its main buses fixed at the channel counts it was made
    with. Subclasses give the name and the block processing.
*/
class QLPlainPlugInInstance : public juce::AudioPluginInstance
{
public:
    explicit QLPlainPlugInInstance (const BusesProperties& buses = BusesProperties().withInput ("in", juce::AudioChannelSet::stereo())
                                                                                     .withOutput ("out", juce::AudioChannelSet::stereo()))
        : juce::AudioPluginInstance (buses),
          fixedInputs (getTotalNumInputChannels()),
          fixedOutputs (getTotalNumOutputChannels())
    {
    }

    void fillInPluginDescription (juce::PluginDescription& description) const override
    {
        description.name = description.descriptiveName = getName();
        description.pluginFormatName = "Internal";
        description.fileOrIdentifier = getName();
        description.numInputChannels = getTotalNumInputChannels();
        description.numOutputChannels = getTotalNumOutputChannels();
    }

    bool isBusesLayoutSupported (const BusesLayout& layout) const override
    {
        return layout.getMainInputChannels() == fixedInputs && layout.getMainOutputChannels() == fixedOutputs;
    }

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

private:
    const int fixedInputs, fixedOutputs;
};
