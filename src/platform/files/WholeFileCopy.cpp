#include "platform/files/WholeFileCopy.h"

#include "platform/files/FileReplacement.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
juce::String wholeCopySystemError (const char* what)
{
    return juce::String (what) + ": " + juce::String (std::strerror (errno));
}

/** Copies the source into a replacement copy of the target; empty on success, else why not.
    keepSourceMode: the new file takes the source's mode (a move), else that of the file it
    replaces or of a new file. */
juce::String wholeCopy (const juce::File& source, const juce::File& target, QLTargetInTheWay inTheWay, bool keepSourceMode)
{
    const auto from = source.getFullPathName();
    const auto to = target.getFullPathName();

    // Opened without blocking: a FIFO with no writer would hold the open up, and it is refused
    // on the descriptor below anyway.
    const int in = ::open (from.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (in < 0)
        return wholeCopySystemError ("the file could not be opened");
    struct Closer { int fd; ~Closer() { ::close (fd); } } closer { in };

    struct stat info {};
    if (::fstat (in, &info) != 0)
        return wholeCopySystemError ("the file could not be examined");
    if (! S_ISREG (info.st_mode))
        return "it is not a regular file";

    struct stat existing {};
    if (::stat (to.toRawUTF8(), &existing) == 0 && existing.st_dev == info.st_dev && existing.st_ino == info.st_ino)
        return {};   // the file itself
    const bool taken = ::lstat (to.toRawUTF8(), &existing) == 0;
    if (taken && S_ISDIR (existing.st_mode))
        return "a folder has that name";
    if (taken && inTheWay == QLTargetInTheWay::keep)
        return "a file of that name is there";

    QLReplacementCopy copy (target, QLReplacementCopy::Attributes::mode, keepSourceMode ? source : juce::File());
    if (copy.getOpenError().isNotEmpty())
        return copy.getOpenError();

    std::vector<char> buffer (1 << 16);
    for (;;)
    {
        const auto got = ::read (in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return wholeCopySystemError ("the file could not be read");
        if (got == 0)
            break;
        if (! copy.write (buffer.data(), (size_t) got))
            return copy.getWriteError();
    }

    return taken ? copy.replaceOriginal() : copy.placeAsNew();
}
}

juce::Result copyFileWhole (const juce::File& source, const juce::File& target, QLTargetInTheWay inTheWay)
{
    const auto why = wholeCopy (source, target, inTheWay, false);
    if (why.isEmpty())
        return juce::Result::ok();
    return juce::Result::fail ("Unable to copy " + source.getFullPathName() + " to " + target.getFullPathName() + ": " + why);
}

juce::Result moveFileWhole (const juce::File& source, const juce::File& target, QLTargetInTheWay inTheWay)
{
    const auto from = source.getFullPathName();
    const auto to = target.getFullPathName();
    const auto failure = [&from, &to] (const juce::String& why)
    {
        return juce::Result::fail ("Unable to move " + from + " to " + to + ": " + why);
    };

    struct stat info {};
    if (::lstat (from.toRawUTF8(), &info) != 0)
        return failure (wholeCopySystemError ("it could not be examined"));
    if (from == to)
        return juce::Result::ok();

    struct stat existing {};
    const bool taken = ::lstat (to.toRawUTF8(), &existing) == 0;
    if (taken && inTheWay == QLTargetInTheWay::keep)
        return failure ("a file of that name is there");

    // One rename, which replaces a file there at once or, where the name was free, refuses one
    // that took it meanwhile.
    int renamed = taken ? std::rename (from.toRawUTF8(), to.toRawUTF8())
                        : ::renameat2 (AT_FDCWD, from.toRawUTF8(), AT_FDCWD, to.toRawUTF8(), RENAME_NOREPLACE);
    if (renamed != 0 && ! taken && errno == EINVAL)
    {
        // A file system that cannot refuse to replace in a rename: a link refuses, for a file.
        if (S_ISDIR (info.st_mode))
            renamed = std::rename (from.toRawUTF8(), to.toRawUTF8());
        else if ((renamed = ::link (from.toRawUTF8(), to.toRawUTF8())) == 0 && ::unlink (from.toRawUTF8()) != 0)
            return failure (wholeCopySystemError ("it was linked there but its old name could not be removed"));
    }
    if (renamed == 0)
        return juce::Result::ok();
    if (errno != EXDEV)
        return failure (wholeCopySystemError (errno == EEXIST ? "a file of that name appeared meanwhile" : "it could not be renamed"));

    // Another file system: the file is copied whole, and removed only once the copy is in place.
    if (! S_ISREG (info.st_mode))
        return failure ("only a file is carried to another disk");
    if (::access (source.getParentDirectory().getFullPathName().toRawUTF8(), W_OK) != 0)
        return failure (wholeCopySystemError ("its folder does not let it be removed"));
    if (const auto why = wholeCopy (source, target, inTheWay, true); why.isNotEmpty())
        return failure (why);
    if (::unlink (from.toRawUTF8()) != 0)
        return failure (wholeCopySystemError ("it was copied there but could not be removed"));
    return juce::Result::ok();
}
