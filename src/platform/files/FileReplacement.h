#pragma once

#include "QLJuce.h"

#include <functional>

/** The checks the metadata writers make around the files they change, and the whole-or-nothing
    replacement of a file.

    mayWriteFile: whether the user may change the file, an existing regular file. The permission bits decide as they would
    for anyone: a file without a single write bit is read-only even for the superuser, whom the
    system itself would let through; otherwise the system's own answer (access W_OK) stands.

    copyFileAttributes: gives a new copy the original's owner and group, then its mode (a change
    of owner may clear the set-id bits), then every extended attribute (where the file system has
    them), so that the copy belongs to the same people as the original. Returns an empty text on
    success, else what could not be kept. */
bool mayWriteFile (const juce::File& file);
juce::String copyFileAttributes (const juce::File& original, const juce::File& copy);

/** A new copy of a file, made beside it, that has no name while it is written (an unnamed file of
    the same folder, O_TMPFILE): a process that dies midway leaves nothing behind. replaceOriginal
    reaches the disk with it (fsync), gives it its attributes while it still has no name, gives it
    a hidden temporary name only for the moment of the rename over the original, and makes the
    rename last (fsync of the folder). Where the file system makes no unnamed files, the copy has a
    hidden temporary name from the start. A copy that does not replace the original is deleted
    with this object; when a rename fails the original stays as it was.

    Attributes::original: the copy takes the original's owner, group, mode and extended
    attributes (the original must exist), and nothing is replaced when one cannot be kept.
    Attributes::mode: the copy takes only the mode of the file it replaces, where there is one,
    else the mode a new file of this process gets; the file need not exist.
    Attributes::userOnly: the copy is its owner's alone (0600), whatever the file it replaces was.
    A copy may take the attributes of another file than the one it replaces (attributesOf): a
    file moved to another disk keeps its own mode.

    Making a copy in a folder for the first time in a process also removes the hidden copies a
    killed run of the program left there: files named as these copies are named (".<name>_temp<hex>
    <extension>" beside "<name><extension>"), older than this process and held by no one. A copy
    is held while it is written by a lock on its first byte (an open-file-description lock, which
    ends with the process that took it). */
class QLReplacementCopy
{
public:
    enum class Attributes { original, mode, userOnly };

    explicit QLReplacementCopy (const juce::File& original, Attributes attributes = Attributes::original,
                                const juce::File& attributesOf = {});
    ~QLReplacementCopy();

    /** Empty when the copy is open for writing, else why not. */
    juce::String getOpenError() const  { return openError; }

    /** Appends the bytes; false (with getWriteError) when not all of them reached the copy. */
    bool write (const void* data, size_t size);
    /** Appends size bytes of the stream from where it stands; false when fewer came or went. */
    bool writeFromStream (juce::InputStream& in, juce::int64 size);
    /** Appends the whole original as it is now; false when not all of it came. */
    bool copyOriginal();
    juce::String getWriteError() const  { return writeError; }
    juce::int64 getSize() const  { return written; }

    /** The copy's descriptor, open for reading and writing, for a writer that seeks in it; -1
        when it did not open. Writes made through it are the caller's to check. */
    int getDescriptor() const  { return fd; }
    /** Notes a failure the caller met writing through the descriptor: the copy then replaces nothing. */
    void noteWriteError (const juce::String& error)  { if (writeError.isEmpty()) writeError = error; }

    /** Puts the copy in place of the original; an empty text on success, else what went wrong
        (the original is then as it was). */
    juce::String replaceOriginal();

    /** Puts the copy at the original's name only while no file has that name: one that appeared
        there meanwhile (another program's) is kept and the copy goes. An empty text on success,
        else what went wrong. */
    juce::String placeAsNew();

    /** Removes the stale hidden copies in a folder now (see above), once per folder and process.
        A copy whose writer still holds it (a running process's copy) is never removed. */
    static void removeStaleCopies (const juce::File& folder);

    /** Removes at start every stale hidden copy in a folder that only this program writes (its
        support folder): as removeStaleCopies, and also the copies whose file is gone, which a kill
        during the first save of a file leaves, or during the save of a file that itself lived
        only for a moment (an earlier version's "savedsearches_tmp.xml" or "metatags.json.tmp").
        A copy whose writer still holds it is never removed. */
    static void removeStaleCopiesInOwnFolder (const juce::File& folder);

    /** Removes the hidden copies of this one file's name (".<name>_temp<hex><extension>" beside
        it) that no running process holds, whether the file itself exists or not: what a writer
        killed while it made the file left (a library whose creation was killed). */
    static void removeUnheldCopiesOf (const juce::File& original);

    /** Creates the hidden copy's file (it must not exist) and holds it as every copy is held while
        it is written: the descriptor, to be closed once the copy has its name or is deleted; -1
        when it cannot be made. A writer that lets another library (SQLite) open the file must
        close this descriptor only once that library has closed the file: closing any descriptor
        of a file ends the process's POSIX locks on it. */
    static int holdCopy (const juce::File& copy);

    QLReplacementCopy (const QLReplacementCopy&) = delete;
    QLReplacementCopy& operator= (const QLReplacementCopy&) = delete;

private:
    juce::String giveAttributes();
    juce::String place (bool replacing);

    const juce::File original, attributesSource;
    const Attributes attributes;
    juce::TemporaryFile name;
    int fd = -1;
    bool unnamed = false;
    juce::int64 written = 0;
    juce::String openError, writeError;
};

/** The one way this program replaces a whole file it writes for itself or for the user: write
    fills a stream into a QLReplacementCopy of the target (with the given attributes), which replaces the
    target once write returned true and every byte reached the disk. The old file stays until
    then, and also when the rename fails. Fails with the reason when anything failed. */
juce::Result writeFileWhole (const juce::File& target, const std::function<bool (juce::OutputStream&)>& write,
                            QLReplacementCopy::Attributes attributes = QLReplacementCopy::Attributes::mode);
