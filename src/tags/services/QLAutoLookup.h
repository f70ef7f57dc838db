#pragma once

#include "QLJuce.h"

/** Finds the file behind a stored path before it is opened. */
namespace QLAutoLookup
{
/** A text beginning "http" is kept as it is. Any other path goes through the file linker's
    stored location; when no file is there, the same name with another extension of its kind
    (".wav" -> ".flac", ".ogg", ".mp3"; ".flac" -> ".wav"; ".mp3" -> ".wav", ".flac", ".ogg"),
    then the live-relink presets ("relinkpresets" of extraPrefs) in order. The stored location
    when none of them exists. */
juce::File locateFile (const juce::String& storedPath);

/** The other extensions tried for a file of this extension (with its dot). */
juce::StringArray otherExtensionsFor (const juce::String& extension);

/** The first existing file that a live-relink preset makes of the stored path; an empty file
    when none does. */
juce::File applyRelinkPresets (const juce::String& storedPath);

/** Puts locateFile into the audition engine's read-chain table, for the spectrogram cache. The
    application calls it once at start-up, tests before they use the cache; calling it again
    changes nothing. */
void install();
}
