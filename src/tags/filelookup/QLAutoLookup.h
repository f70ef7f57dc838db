#pragma once

#include "QLJuce.h"

/** Finds the file behind a stored path before it is opened. */
namespace QLAutoLookup
{
/** A text beginning "http" comes back as it is (a file object over the text, never looked up).
    Any other path goes through the file linker's stored location; when no file is there, the
    same name with another extension of its kind (findAlternateExtension), then the live-relink
    presets ("relinkpresets" of extraPrefs) in order. The linker's location when none exists. */
juce::File locateFile (const juce::String& storedPath);

/** The other extensions tried for a file of this extension (with its dot, lower case only). */
juce::StringArray otherExtensionsFor (const juce::String& extension);

/** The file itself when it exists or its folder does not; else the first existing file of the
    same path with another extension of its kind; else the file unchanged. */
juce::File findAlternateExtension (const juce::File& file);

/** The file when it exists; else the first existing file (or alternate extension) that an
    enabled preset makes of the stored path: its folder part with every occurrence of the
    preset's source replaced by its destination ("\" read as "/"), and its name. The file
    unchanged when none does. */
juce::File applyRelinkPresets (const juce::File& file, const juce::String& storedPath);

/** Puts locateFile into the audition engine's read-chain table, for the spectrogram cache. The
    application calls it once at start-up, tests before they use the cache; calling it again
    changes nothing. */
void install();
}
