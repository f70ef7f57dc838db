/*
 * Funnels device input, on-screen keys and the sustain control into the single messageReceived
 * signal; device messages pass on unchanged, while those built here are stamped first.
 */
#include "sampler/audition/QLMidiCallback.h"

namespace
{
juce::MidiMessage midiCallbackStamped (juce::MidiMessage message)
{
    // A message built in code has time stamp 0, so it gets the millisecond counter in seconds:
    // 2500 ms becomes 2.5.
    message.setTimeStamp (juce::Time::getMillisecondCounter() / 1000.0);
    return message;
}
} // namespace

void QLMidiCallback::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    messageReceived (message);
}

void QLMidiCallback::handleNoteOn (juce::MidiKeyboardState*, int channel, int note, float velocity)
{
    messageReceived (midiCallbackStamped (juce::MidiMessage::noteOn (channel, note, velocity)));
}

void QLMidiCallback::handleNoteOff (juce::MidiKeyboardState*, int channel, int note, float velocity)
{
    messageReceived (midiCallbackStamped (juce::MidiMessage::noteOff (channel, note, velocity)));
}

void QLMidiCallback::sendSustain (bool on)
{
    messageReceived (midiCallbackStamped (juce::MidiMessage::controllerEvent (1, 64, on ? 127 : 0)));
}
