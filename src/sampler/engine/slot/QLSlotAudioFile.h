#pragma once

#include "sampler/engine/loading/QLSynthLoaderThread.h"

/** A sound file a slot's state names by its samples folder, read whole into a slot. */
namespace QLSlotAudioFile
{
/** The file's sound through the program's formats; null when it does not open, or when what its
    reader claims could not come from the file's bytes or passes the sampler's bound. */
QLSharedAudio read (const juce::File& file);

/** Whether a sound the reader claims could come from sourceBytes bytes (no codec the readers
    know packs more than a few thousand frames into one byte) and fits the sampler's bound
    (64 channels, 2^27 samples in all): a header's claim that a few bytes hold gigabytes is no
    sound to allocate and decode. */
bool claimFits (const juce::AudioFormatReader& reader, juce::int64 sourceBytes);
}
