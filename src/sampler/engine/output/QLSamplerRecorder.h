#pragma once

#include "QLJuce.h"

/**
    What the sampler wrapper needs of the audition recorder: an audio source that finishes the
    output chain (and records it while a recording runs), the MIDI trigger of a recording armed
    to start on a note, and the sampler's stems. The audition player's recorder implements it.
    All three calls come on the audio thread.
*/
class QLSamplerRecorder : public juce::AudioSource
{
public:
    /** A recording is open, was opened to start on MIDI, and has not been triggered yet. */
    virtual bool isWaitingForTrigger() const = 0;
    /** Starts the armed recording with the next block; nothing without an open recording. */
    virtual void trigger() = 0;
    /** The sampler's separate outputs (two channels a slot) of the block. */
    virtual bool writeStems (const juce::AudioBuffer<float>& stems, int numSamples) = 0;
};
