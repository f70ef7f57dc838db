#pragma once

#include "QLJuce.h"

/** Turns a stored path (often from another computer) into the file that holds it on this machine.

    What the lower subsystems need so far is the lookup without any search: a path is taken as
    it stands. The volume table of the relinker is not built yet. One linker per process
    (fileLinkOptionsInstance). */
class QLFileLinker
{
public:
    /** The stored location of the file, which may not exist; the path itself when nothing is
        stored for it, an empty file for a text that is no absolute path. */
    juce::File lookupLinkedPath (const juce::String& storedPath) const;
};

QLFileLinker& fileLinkOptionsInstance();
