#pragma once

#include "QLJuce.h"

/** Finds the file behind a stored path before it is opened. */
namespace QLAutoLookup
{
/** A text beginning "http" is kept as it is; any other path goes through the file linker's
    stored location. */
juce::File locateFile (const juce::String& storedPath);

/** Puts locateFile into the audition engine's read-chain table, for the spectrogram cache. The
    application calls it once at start-up, tests before they use the cache; calling it again
    changes nothing. */
void install();
}
