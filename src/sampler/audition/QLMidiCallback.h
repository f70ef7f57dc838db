#pragma once

#include "QLJuce.h"

#include <boost/signals2.hpp>

/** Receives the primary MIDI input and the sampler page's on-screen keyboard and emits every
    message; the player queues them for the processor on the output. Owned by QLSamplerSupport. */
class QLMidiCallback : public juce::MidiInputCallback,
                       public juce::MidiKeyboardStateListener
{
public:
    boost::signals2::signal<void (const juce::MidiMessage&)> messageReceived;

    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;
    void handleNoteOn (juce::MidiKeyboardState*, int channel, int note, float velocity) override;
    void handleNoteOff (juce::MidiKeyboardState*, int channel, int note, float velocity) override;
    /** The sampler page's sustain control: controller 64 on channel 1. */
    void sendSustain (bool on);
};
