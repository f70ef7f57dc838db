/*
 * Keeps what the base engine is handed (state bytes, recording paths, a message count) and renders
 * nothing, so `render` answers with an empty string.
 */
#include "sampler/engine/services/QLSamplerAudioProcessor.h"

QLSamplerAudioProcessor::QLSamplerAudioProcessor()
    : QLPlainAudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
}

QLSamplerAudioProcessor::~QLSamplerAudioProcessor() = default;

void QLSamplerAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A negative size counts as 0; cast straight to size_t it would ask for a huge copy.
    state.replaceAll (data, (size_t) juce::jmax (0, sizeInBytes));
}

void QLSamplerAudioProcessor::addRecording (const juce::String& path, const QLCFDictionary*)
{
    recordings.add (path);
}

juce::String QLSamplerAudioProcessor::render (int, QLCFDictionary*)
{
    return {};
}

void QLSamplerAudioProcessor::handleSecondaryMidi (juce::MidiInput*, const juce::MidiMessage&)
{
    ++secondaryMessages;
}
