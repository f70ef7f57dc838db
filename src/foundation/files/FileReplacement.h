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

/** A new copy of a file, made beside it, that has no name while it is written (an unnamed file of
    the same folder, O_TMPFILE): a process that dies midway leaves nothing behind. replaceOriginal
    gives it a hidden temporary name only for the moment of the rename over the original, whose
    owner, group, mode and extended attributes it takes first (replaceFileKeepingAttributes).
    Where the file system makes no unnamed files, the copy has a hidden temporary name from the
    start. A copy that does not replace the original is deleted with this object. */
class QLReplacementCopy
{
public:
    explicit QLReplacementCopy (const juce::File& original);
    ~QLReplacementCopy();

    /** Empty when the copy is open for writing, else why not. */
    juce::String getOpenError() const  { return openError; }

    /** Appends the bytes; false (with getWriteError) when not all of them reached the copy. */
    bool write (const void* data, size_t size);
    /** Appends size bytes of the stream from where it stands; false when fewer came or went. */
    bool writeFromStream (juce::InputStream& in, juce::int64 size);
    juce::String getWriteError() const  { return writeError; }
    juce::int64 getSize() const  { return written; }

    /** Puts the copy in place of the original; an empty text on success, else what went wrong
        (the original is then as it was). */
    juce::String replaceOriginal();

    QLReplacementCopy (const QLReplacementCopy&) = delete;
    QLReplacementCopy& operator= (const QLReplacementCopy&) = delete;

private:
    const juce::File original;
    juce::TemporaryFile name;
    int fd = -1;
    bool unnamed = false;
    juce::int64 written = 0;
    juce::String openError, writeError;
};

bool writeFileWhole (const juce::File& target, const std::function<bool (juce::OutputStream&)>& write);
