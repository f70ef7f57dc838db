#pragma once

#include "QLJuce.h"

#include <functional>

/** The checks the metadata writers make around the files they change, and the whole-or-nothing
    write of a file.

    mayWriteFile: whether the user may change the file, an existing regular file. The permission bits decide as they would
    for anyone: a file without a single write bit is read-only even for the superuser, whom the
    system itself would let through; otherwise the system's own answer (access W_OK) stands.

    copyFileAttributes: gives a new copy the original's owner and group, then its mode (a change
    of owner may clear the set-id bits), then every extended attribute (where the file system has
    them), so that the copy belongs to the same people as the original. Returns an empty text on
    success, else what could not be kept.

    replaceFileKeepingAttributes: copyFileAttributes, then the copy is renamed over the original.
    When any attribute cannot be kept, nothing is replaced and the copy is left where it was for
    the caller to delete. Returns an empty text on success, else what went wrong.

    writeFileWhole: writes the file through a temporary one in its folder that is moved over it
    once write has returned true and every byte reached the disk; the old file stays until then,
    and a stream that did not open is never written to. False when anything failed. */
bool mayWriteFile (const juce::File& file);
juce::String copyFileAttributes (const juce::File& original, const juce::File& copy);
juce::String replaceFileKeepingAttributes (const juce::File& copy, const juce::File& original);
bool writeFileWhole (const juce::File& target, const std::function<bool (juce::OutputStream&)>& write);
