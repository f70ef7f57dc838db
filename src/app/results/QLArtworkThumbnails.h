#pragma once

#include "QLJuce.h"

/**
    Where artwork thumbnails are kept on disk: the folder "Thumbs" in the folder "LaunchPad" of
    the support folder, one PNG per artwork hash and edge size. The hash comes from the library
    (on a shared server, from other users), so it is joined into a file name only when it is a
    plain name of letters, digits, '_' and '-' (1 to 128 of them); any other hash gets no file and
    its thumbnail lives in memory only. Used by the results list and the record display.
*/
class QLArtworkThumbnails
{
public:
    /** The folder (not created). */
    static juce::File getFolder();

    static bool isSafeHash (const juce::String& hash);

    /** folder/<hash><size><size>.png, or a default (non-existent) File when the hash is not
        safe, logged once per process. */
    static juce::File fileFor (const juce::File& folder, const juce::String& hash, int size);
};
