#pragma once

#include "QLJuce.h"

/** The two checks the metadata writers make around the files they change.

    mayWriteFile: whether the user may change the file. The permission bits decide as they would
    for anyone: a file without a single write bit is read-only even for the superuser, whom the
    system itself would let through; otherwise the system's own answer (access W_OK) stands.

    replaceFileKeepingAttributes: puts a complete new copy in the place of the original, with the
    original's mode, owner, group and extended attributes (where the file system has them), so
    that the rewritten file belongs to the same people as before. When any of these cannot be
    kept, nothing is replaced and the copy is left where it was for the caller to delete. Returns
    an empty text on success, else what went wrong. */
bool mayWriteFile (const juce::File& file);
juce::String replaceFileKeepingAttributes (const juce::File& copy, const juce::File& original);
