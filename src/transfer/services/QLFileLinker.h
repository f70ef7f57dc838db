#pragma once

#include "QLJuce.h"

/** Turns a stored path (often from another computer) into the file that holds it on this machine.

    What the lower subsystems need so far is the lookup without any search: a native path is
    taken as it stands, and a portable "/Volumes/<label>/..." path is mapped to the volume of that
    label where one is mounted (platform/volumes). The relinker's own drive table is not built
    yet. One linker per process (fileLinkOptionsInstance). */
class QLFileLinker
{
public:
    /** The stored location of the file, which may not exist; the path itself when nothing is
        stored for it and no mounted volume matches, an empty file for a text that is no absolute
        path. */
    juce::File lookupLinkedPath (const juce::String& storedPath) const;

    /** The local path of a stored path, for the importers, which test whether it exists: a
        "/Volumes/..." path mapped through the volume table, any other absolute path as it stands.
        Paths in a Windows form ("C:\\...") are not mapped yet and give an empty path. details,
        when given, receives how the path was found. */
    juce::String locateFile (const juce::String& storedPath, juce::String* details = nullptr) const;

    /** The existing local file behind a stored path (found as locateFile finds it); an empty
        file when there is none. */
    juce::File resolveFile (const juce::String& storedPath) const;
};

QLFileLinker& fileLinkOptionsInstance();
