#pragma once

#include "QLJuce.h"

#include <boost/signals2.hpp>

class QLSamplerAudioProcessor;

/**
    The MIDI side of the sampler: opens the primary and secondary MIDI inputs and hands their
    messages on. The MIDI support comes with the audition I/O work; until then no device opens
    and the two signals never fire.
*/
class QLSamplerSupport
{
public:
    explicit QLSamplerSupport (QLSamplerAudioProcessor& sampler) : sampler (sampler) {}

    boost::signals2::signal<void (const juce::MidiMessage&)> primaryMidi;
    boost::signals2::signal<void (const juce::MidiMessage&)> secondaryMidi;

    bool hasSecondaryDevice() const noexcept  { return false; }
    void sendSustain (bool) {}

private:
    QLSamplerAudioProcessor& sampler;
};
