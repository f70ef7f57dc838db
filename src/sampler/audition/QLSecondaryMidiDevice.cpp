#include "sampler/audition/QLSecondaryMidiDevice.h"

#include "sampler/engine/processor/QLSamplerAudioProcessor.h"

void QLSecondaryMidiDevice::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    // System exclusive and other long messages reach neither the sampler nor the signal.
    if (message.getRawDataSize() > 3)
        return;
    // Into the sampler's secondary queue first (the audio thread takes it with its next block),
    // then announced.
    if (sampler != nullptr)
        sampler->pushSecondaryMidi (message);
    messageReceived (message);
}
