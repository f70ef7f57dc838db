#pragma once

#include "sampler/engine/loading/QLSynthLoaderThread.h"

/** A sound file a slot's state names by its samples folder, read whole into a slot. */
namespace QLSlotAudioFile
{
/** The file's sound through the program's formats; null when it does not open, or when what its
    reader claims could not come from the file's bytes or passes the sampler's bound. */
QLSharedAudio read (const juce::File& file);
}
