#pragma once

#include "QLJuce.h"

/**
    What the controller needs of the sampler's main page when a sampler recording ends: the
    sampler's state as the processor saves it and the MIDI captured during the recording. The
    page implements it; the controller finds it as the player's sampler editor.
*/
class QLSamplerStateSource
{
public:
    virtual ~QLSamplerStateSource() = default;

    /** Fills the block with the sampler's saved state. */
    virtual void getSamplerState (juce::MemoryBlock& destination) = 0;
    /** The recorded MIDI as a Standard MIDI File; empty when none was captured. */
    virtual juce::MemoryBlock getRecordedMidi() = 0;
};
