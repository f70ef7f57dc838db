#pragma once

#include "QLJuce.h"

/** The copy and the move of a file into a new place, whole or not at all.

    The framework's copyFileTo deletes the target first and then fills a new file through a
    stream whose last write nobody checks: on a full disk it leaves a cut-off copy (or none, the
    old target gone) and answers true. Its moveFileTo falls back to that copy between disks and
    then deletes the source, so a move to a full disk lost the file. Here the copy is a
    QLReplacementCopy of the target, which takes the target's name only once every byte of the
    source reached the disk; the target that was there stays whole until then, and a move
    removes its source only after that. Any thread. */

/** What a copy or a move does when the target's name is taken. */
enum class QLTargetInTheWay
{
    replace,   // an existing file of that name is replaced (one that appears while the copy is
               // made, someone else's, is kept and the copy fails)
    keep       // the copy fails and the file there stays
};

/** Copies a regular file (opened without blocking and checked on its descriptor: a FIFO or a
    device is refused) to the target; a file copied onto itself is left alone. The new file takes
    the mode of the one it replaces, else that of a new file of this process. Fails with the
    reason ("Unable to copy <source> to <target>: ..."). */
juce::Result copyFileWhole (const juce::File& source, const juce::File& target,
                            QLTargetInTheWay inTheWay = QLTargetInTheWay::replace);

/** Moves a file or folder: renamed where source and target lie on one file system; a regular
    file on another is copied whole (keeping its mode) and only then removed, after its folder
    was found to allow the removal. A folder is not carried between file systems. Fails with the
    reason; when the source could not be removed after its copy was made, both stay and the
    failure says so. */
juce::Result moveFileWhole (const juce::File& source, const juce::File& target,
                            QLTargetInTheWay inTheWay = QLTargetInTheWay::replace);
