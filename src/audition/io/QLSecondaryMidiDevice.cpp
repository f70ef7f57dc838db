/*
 * Passes secondary MIDI input to the sampler, when there is one, and then to messageReceived.
 */
#include "audition/io/QLSecondaryMidiDevice.h"

#include "sampler/engine/processor/QLSamplerAudioProcessor.h"

void QLSecondaryMidiDevice::handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message)
{
    // SysEx and anything else longer than three bytes stops here.
    if (message.getRawDataSize() > 3)
        return;
    if (sampler != nullptr)
        sampler->handleSecondaryMidi (source, message);
    messageReceived (message);
}
