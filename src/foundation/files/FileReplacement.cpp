/*
 * Replaces a file by writing a complete copy in the same folder and renaming it over the original,
 * which stays untouched until that last step. QLReplacementCopy opens the copy when constructed,
 * takes the data through write or writeFromStream, and remembers the first failure, so that
 * replaceOriginal refuses an incomplete copy. replaceOriginal then names and closes the copy,
 * gives it the original's owner, mode and extended attributes, and renames it. Functions returning
 * a String report success by an empty one. writeFileWhole is a shorter route through
 * juce::TemporaryFile.
 */
#include "foundation/files/FileReplacement.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace
{
juce::String fileReplacementError (const char* what)
{
    // Reads errno, so it must be called straight after the failed call, before anything else can
    // change it.
    return juce::String (what) + ": " + juce::String (std::strerror (errno));
}

bool fileReplacementUnsupported (int error)
{
    return error == ENOTSUP || error == EOPNOTSUPP;
}

/** Copies every extended attribute of the original onto the copy; empty on success. */
juce::String fileReplacementCopyAttributes (const char* from, const char* to)
{
    auto listSize = ::listxattr (from, nullptr, 0);
    if (listSize < 0)
        return fileReplacementUnsupported (errno) ? juce::String() : fileReplacementError ("the extended attributes could not be read");
    if (listSize == 0)
        return {};

    std::vector<char> names ((size_t) listSize);
    listSize = ::listxattr (from, names.data(), names.size());
    if (listSize < 0)
        return fileReplacementError ("the extended attributes could not be read");

    // The names lie end to end, each closed by a zero: user.a and user.b take 14 bytes, and the
    // loop visits offsets 0 and 7.
    for (auto* name = names.data(); name < names.data() + listSize; name += std::strlen (name) + 1)
    {
        const auto valueSize = ::getxattr (from, name, nullptr, 0);
        if (valueSize < 0)
            return fileReplacementError ("an extended attribute could not be read");
        // The spare byte gives an attribute with an empty value a real buffer too.
        std::vector<char> value ((size_t) valueSize + 1);
        const auto read = ::getxattr (from, name, value.data(), (size_t) valueSize);
        if (read < 0)
            return fileReplacementError ("an extended attribute could not be read");
        if (::setxattr (to, name, value.data(), (size_t) read, 0) != 0)
            return fileReplacementError ("an extended attribute could not be kept");
    }
    return {};
}
}

bool mayWriteFile (const juce::File& file)
{
    const auto path = file.getFullPathName().toRawUTF8();
    struct stat info {};
    if (::stat (path, &info) != 0 || ! S_ISREG (info.st_mode))
        return false;
    // access() lets root write even a file whose mode forbids it to everyone, so a file without
    // any write bit is refused here first.
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return false;
    return ::access (path, W_OK) == 0;
}

juce::String copyFileAttributes (const juce::File& original, const juce::File& copy)
{
    const auto from = original.getFullPathName();
    const auto to = copy.getFullPathName();

    struct stat info {};
    if (::stat (from.toRawUTF8(), &info) != 0)
        return fileReplacementError ("the file could not be examined");

    // Owner and group first: changing them can clear the set-id bits, which the mode then sets.
    struct stat made {};
    if (::stat (to.toRawUTF8(), &made) != 0)
        return fileReplacementError ("the new copy could not be examined");
    if ((made.st_uid != info.st_uid || made.st_gid != info.st_gid) && ::chown (to.toRawUTF8(), info.st_uid, info.st_gid) != 0)
        return fileReplacementError ("the file's owner and group could not be kept");
    // The mask keeps the permission, set-id and sticky bits and drops the file type: 0100644
    // becomes 0644.
    if (::chmod (to.toRawUTF8(), info.st_mode & 07777) != 0)
        return fileReplacementError ("the file's mode could not be kept");

    return fileReplacementCopyAttributes (from.toRawUTF8(), to.toRawUTF8());
}

juce::String replaceFileKeepingAttributes (const juce::File& copy, const juce::File& original)
{
    // Done before the rename, so a failure here leaves the original as it was.
    const auto kept = copyFileAttributes (original, copy);
    if (kept.isNotEmpty())
        return kept;

    // rename swaps the name in one step, but only within one file system, so the copy must be on
    // the original's.
    if (std::rename (copy.getFullPathName().toRawUTF8(), original.getFullPathName().toRawUTF8()) != 0)
        return fileReplacementError ("the new copy could not replace the file");
    return {};
}

//==============================================================================
QLReplacementCopy::QLReplacementCopy (const juce::File& file)
    : original (file), name (file, juce::TemporaryFile::useHiddenFile)
{
    const auto folder = original.getParentDirectory().getFullPathName();
    // Opens a file without a name in the original's folder, so that it can later be linked there.
    // O_EXCL must stay out of these flags, as it would forbid that link. Mode 0600 keeps the
    // content private until the original's mode is copied.
    fd = ::open (folder.toRawUTF8(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    unnamed = fd >= 0;
    // Where nameless files are not supported, the copy is made under the hidden temporary name;
    // O_EXCL keeps it from opening a file that is already there.
    if (! unnamed)
        fd = ::open (name.getFile().getFullPathName().toRawUTF8(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        openError = fileReplacementError ("no copy of the file could be made");
}

QLReplacementCopy::~QLReplacementCopy()
{
    if (fd >= 0)
        ::close (fd);
    // The temporary name, when the copy got one, goes with `name`.
}

bool QLReplacementCopy::write (const void* data, size_t size)
{
    if (fd < 0 || writeError.isNotEmpty())
        return false;
    auto* bytes = static_cast<const char*> (data);
    while (size > 0)
    {
        // A write may take only part of the data, so the loop goes on from where it stopped; an
        // interrupted call is simply repeated.
        const auto done = ::write (fd, bytes, size);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
        {
            // A write of 0 bytes sets no errno, so one is supplied for the message.
            if (done == 0)
                errno = ENOSPC;
            writeError = fileReplacementError ("the copy could not be written");
            return false;
        }
        bytes += done;
        size -= (size_t) done;
        written += done;
    }
    return true;
}

bool QLReplacementCopy::writeFromStream (juce::InputStream& in, juce::int64 size)
{
    std::vector<char> buffer (1 << 16);
    while (size > 0)
    {
        // The smaller size is chosen in 64 bits before the cast to int, so lengths beyond 2 GB
        // work: 150000 bytes are read as at most 65536, 65536 and 18928.
        const auto got = in.read (buffer.data(), (int) std::min<juce::int64> (size, (juce::int64) buffer.size()));
        if (got <= 0)
        {
            if (writeError.isEmpty())
                writeError = "the file ended before its audio did";
            return false;
        }
        if (! write (buffer.data(), (size_t) got))
            return false;
        size -= got;
    }
    return true;
}

juce::String QLReplacementCopy::replaceOriginal()
{
    if (fd < 0)
        return openError;
    if (writeError.isNotEmpty())
        return writeError;

    // The copy gets its name at the last moment: a kill before this leaves nothing.
    const auto named = name.getFile();
    if (unnamed)
    {
        const auto self = "/proc/self/fd/" + juce::String (fd);
        // The /proc entry is a link to the open file; the follow flag makes linkat name that file
        // and not the link.
        if (::linkat (AT_FDCWD, self.toRawUTF8(), AT_FDCWD, named.getFullPathName().toRawUTF8(), AT_SYMLINK_FOLLOW) != 0)
            return fileReplacementError ("the copy could not be given a name");
    }
    // Some file systems report a failed write only on closing, so the result counts. Clearing fd
    // keeps the destructor from closing a number that may by then belong to another file.
    const bool closed = ::close (fd) == 0;
    fd = -1;
    if (! closed)
        return fileReplacementError ("the copy could not be closed");
    return replaceFileKeepingAttributes (named, original);
}

bool writeFileWhole (const juce::File& target, const std::function<bool (juce::OutputStream&)>& write)
{
    juce::TemporaryFile temporary (target);
    {
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk() || ! write (out))
            return false;
        // Data still in the buffer can fail to reach the disk, so the status is read only after
        // the flush.
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}
