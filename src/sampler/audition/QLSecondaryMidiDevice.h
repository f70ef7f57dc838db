#pragma once

#include "QLJuce.h"

#include <boost/signals2.hpp>

class QLSamplerAudioProcessor;

/** Receives the secondary MIDI input: short messages go to the sampler's controls and are then
    emitted (the player starts an armed recording on a note-on); longer ones, such as system
    exclusive, are ignored. Owned by QLSamplerSupport. */
class QLSecondaryMidiDevice : public juce::MidiInputCallback
{
public:
    explicit QLSecondaryMidiDevice (QLSamplerAudioProcessor* sampler) : sampler (sampler) {}

    boost::signals2::signal<void (const juce::MidiMessage&)> messageReceived;

    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;

private:
    QLSamplerAudioProcessor* sampler;
};
