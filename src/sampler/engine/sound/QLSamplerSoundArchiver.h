#pragma once

#include "QLJuce.h"

/**
    Stores a sound's audio as a FLAC image in memory (24 bits, compression level 5, no metadata)
    instead of raw float samples. Any thread.
*/
namespace QLSamplerSoundArchiver
{
    /** Replaces the block's contents with the FLAC image of the audio. Returns an empty text, or
        "unable to create writer" when the encoder refuses the format (the block is then left as
        the opened stream left it). */
    juce::String writeFlac (const juce::AudioBuffer<float>& audio, double sampleRate, juce::MemoryBlock& destination);
}
