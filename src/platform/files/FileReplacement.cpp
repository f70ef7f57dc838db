#include "platform/files/FileReplacement.h"
#include "platform/text/QLUTF8Text.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <dirent.h>
#include <mutex>
#include <set>
#include <string>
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
    return juce::String (what) + ": " + QLUTF8Text::toString (std::strerror (errno));
}

bool fileReplacementUnsupported (int error)
{
    return error == ENOTSUP || error == EOPNOTSUPP;
}

/** Copies every extended attribute of the original onto the copy (by name, or by descriptor
    when toFd is not -1); empty on success. */
juce::String fileReplacementCopyAttributes (const char* from, const char* to, int toFd = -1)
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

    for (auto* name = names.data(); name < names.data() + listSize; name += std::strlen (name) + 1)
    {
        const auto valueSize = ::getxattr (from, name, nullptr, 0);
        if (valueSize < 0)
            return fileReplacementError ("an extended attribute could not be read");
        std::vector<char> value ((size_t) valueSize + 1);
        const auto read = ::getxattr (from, name, value.data(), (size_t) valueSize);
        if (read < 0)
            return fileReplacementError ("an extended attribute could not be read");
        const auto set = toFd >= 0 ? ::fsetxattr (toFd, name, value.data(), (size_t) read, 0)
                                   : ::setxattr (to, name, value.data(), (size_t) read, 0);
        if (set != 0)
            return fileReplacementError ("an extended attribute could not be kept");
    }
    return {};
}

/** The process's file mode mask, read without setting it (umask(2) would change it for every
    thread for a moment). */
mode_t fileReplacementUmask()
{
    if (auto* status = std::fopen ("/proc/self/status", "re"))
    {
        char line[256];
        unsigned int mask = 022;
        bool found = false;
        while (! found && std::fgets (line, sizeof (line), status) != nullptr)
            found = std::sscanf (line, "Umask: %o", &mask) == 1;
        std::fclose (status);
        if (found)
            return (mode_t) mask;
    }
    return 022;
}

/** When this process began, near enough: a hidden copy older than this is no copy of ours. */
const std::time_t fileReplacementProcessStart = std::time (nullptr);

/** Whether a folder entry is named as the hidden copies are: ".<stem>_temp<hex><extension>",
    giving the name of the file it was a copy of. */
bool fileReplacementCopyName (const std::string& entry, std::string& originalName)
{
    if (entry.size() < 7 || entry[0] != '.')
        return false;
    const auto mark = entry.rfind ("_temp");
    if (mark == std::string::npos || mark < 2)
        return false;
    auto end = mark + 5;
    const auto hexStart = end;
    while (end < entry.size() && std::isxdigit ((unsigned char) entry[end]) != 0)
        ++end;
    if (end == hexStart || end - hexStart > 8)
        return false;
    const auto extension = entry.substr (end);
    if (! extension.empty() && (extension[0] != '.' || extension.find ('/') != std::string::npos))
        return false;
    originalName = entry.substr (1, mark - 1) + extension;
    return true;
}
}

bool mayWriteFile (const juce::File& file)
{
    const auto path = file.getFullPathName().toRawUTF8();
    struct stat info {};
    if (::stat (path, &info) != 0 || ! S_ISREG (info.st_mode))
        return false;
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
    if (::chmod (to.toRawUTF8(), info.st_mode & 07777) != 0)
        return fileReplacementError ("the file's mode could not be kept");

    return fileReplacementCopyAttributes (from.toRawUTF8(), to.toRawUTF8());
}

namespace
{
/** The lock a hidden copy's writer holds for as long as it writes: an open-file-description
    lock on byte 0, which SQLite (whose locks lie at 1 GiB and beyond) never takes, which no
    close of another descriptor of the file lets go of, and which goes with the process. */
bool fileReplacementLockCopy (int fd, bool wait)
{
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 1;
    return ::fcntl (fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) == 0;
}

/** Whether a copy in the folder is held by a writer (this process's or another's). */
bool fileReplacementCopyIsHeld (int dirFd, const char* entry)
{
    const int fd = ::openat (dirFd, entry, O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return true;   // nothing to judge by: left alone
    const bool held = ! fileReplacementLockCopy (fd, false);
    ::close (fd);
    return held;
}

/** Removes the folder's hidden copies for which `isStale` (entry name, name of the file it is
    a copy of, its status) holds; logs each. */
template <typename Predicate>
void fileReplacementSweep (const std::string& path, Predicate isStale)
{
    auto* dir = ::opendir (path.c_str());
    if (dir == nullptr)
        return;
    const int dirFd = ::dirfd (dir);
    std::vector<std::string> stale;
    while (auto* entry = ::readdir (dir))
    {
        std::string originalName;
        if (! fileReplacementCopyName (entry->d_name, originalName))
            continue;
        struct stat copy {};
        if (::fstatat (dirFd, entry->d_name, &copy, AT_SYMLINK_NOFOLLOW) != 0 || ! S_ISREG (copy.st_mode))
            continue;
        if (isStale (dirFd, std::string (entry->d_name), originalName, copy))
            stale.push_back (entry->d_name);
    }
    for (const auto& entry : stale)
        if (::unlinkat (dirFd, entry.c_str(), 0) == 0)
            juce::Logger::writeToLog ("Removed a copy a stopped write left: " + QLUTF8Text::toString (path.c_str()) + "/" + QLUTF8Text::toString (entry.c_str()));
    ::closedir (dir);
}
}

//==============================================================================
int QLReplacementCopy::holdCopy (const juce::File& copy)
{
    const int fd = ::open (copy.getFullPathName().toRawUTF8(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;
    if (! fileReplacementLockCopy (fd, false))
    {
        ::close (fd);
        ::unlink (copy.getFullPathName().toRawUTF8());
        return -1;
    }
    return fd;
}

void QLReplacementCopy::removeUnheldCopiesOf (const juce::File& original)
{
    const auto ownName = original.getFileName().toStdString();
    const auto folder = original.getParentDirectory().getFullPathName().toStdString();
    fileReplacementSweep (folder, [&ownName] (int dirFd, const std::string& entry, const std::string& originalName, const struct stat&)
    {
        return originalName == ownName && ! fileReplacementCopyIsHeld (dirFd, entry.c_str());
    });

    // What SQLite kept beside such a copy (its journal, its WAL and shared-memory files) is of
    // no use without it.
    fileReplacementSweep (folder, [&ownName] (int dirFd, const std::string& entry, const std::string& originalName, const struct stat&)
    {
        for (const std::string suffix : { "-journal", "-wal", "-shm" })
        {
            struct stat copy {};
            if (originalName == ownName + suffix
                && ::fstatat (dirFd, entry.substr (0, entry.size() - suffix.size()).c_str(), &copy, AT_SYMLINK_NOFOLLOW) != 0)
                return true;
        }
        return false;
    });
}

void QLReplacementCopy::removeStaleCopies (const juce::File& folder)
{
    static std::mutex sweptLock;
    static std::set<std::string> swept;
    const auto path = folder.getFullPathName().toStdString();
    {
        const std::lock_guard<std::mutex> guard (sweptLock);
        if (! swept.insert (path).second)
            return;
    }

    fileReplacementSweep (path, [] (int dirFd, const std::string& entry, const std::string& originalName, const struct stat& copy)
    {
        struct stat originalInfo {};
        return copy.st_mtime < fileReplacementProcessStart
               && ::fstatat (dirFd, originalName.c_str(), &originalInfo, AT_SYMLINK_NOFOLLOW) == 0
               && ! fileReplacementCopyIsHeld (dirFd, entry.c_str());
    });
}

void QLReplacementCopy::removeStaleCopiesInOwnFolder (const juce::File& folder)
{
    fileReplacementSweep (folder.getFullPathName().toStdString(),
                          [] (int dirFd, const std::string& entry, const std::string&, const struct stat& copy)
    {
        return copy.st_mtime < fileReplacementProcessStart && ! fileReplacementCopyIsHeld (dirFd, entry.c_str());
    });
}

QLReplacementCopy::QLReplacementCopy (const juce::File& file, Attributes kept, const juce::File& attributesOf)
    : original (file), attributesSource (attributesOf != juce::File() ? attributesOf : file), attributes (kept),
      name (file, juce::TemporaryFile::useHiddenFile)
{
    const auto folder = original.getParentDirectory();
    removeStaleCopies (folder);
    fd = ::open (folder.getFullPathName().toRawUTF8(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    unnamed = fd >= 0;
    if (! unnamed)
        fd = ::open (name.getFile().getFullPathName().toRawUTF8(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0)
        openError = fileReplacementError ("no copy of the file could be made");
    else
        fileReplacementLockCopy (fd, false);   // held while it lives: no sweep takes a copy being written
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
        const auto done = ::write (fd, bytes, size);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
        {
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

bool QLReplacementCopy::copyOriginal()
{
    juce::FileInputStream in (original);
    if (! in.openedOk())
    {
        noteWriteError ("the file could not be read: " + in.getStatus().getErrorMessage());
        return false;
    }
    return writeFromStream (in, in.getTotalLength());
}

juce::String QLReplacementCopy::giveAttributes()
{
    const auto from = attributesSource.getFullPathName();
    struct stat info {};
    if (attributes == Attributes::userOnly)
        return ::fchmod (fd, 0600) == 0 ? juce::String() : fileReplacementError ("the file's mode could not be given");
    if (attributes == Attributes::mode)
    {
        mode_t mode = 0;
        if (::stat (from.toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode))
            mode = info.st_mode & 07777;
        else
        {
            mode = 0666 & ~fileReplacementUmask();
        }
        return ::fchmod (fd, mode) == 0 ? juce::String() : fileReplacementError ("the file's mode could not be given");
    }

    if (::stat (from.toRawUTF8(), &info) != 0)
        return fileReplacementError ("the file could not be examined");
    // Owner and group first: changing them can clear the set-id bits, which the mode then sets.
    struct stat made {};
    if (::fstat (fd, &made) != 0)
        return fileReplacementError ("the new copy could not be examined");
    if ((made.st_uid != info.st_uid || made.st_gid != info.st_gid) && ::fchown (fd, info.st_uid, info.st_gid) != 0)
        return fileReplacementError ("the file's owner and group could not be kept");
    if (::fchmod (fd, info.st_mode & 07777) != 0)
        return fileReplacementError ("the file's mode could not be kept");
    return fileReplacementCopyAttributes (from.toRawUTF8(), nullptr, fd);
}

juce::String QLReplacementCopy::replaceOriginal()  { return place (true); }
juce::String QLReplacementCopy::placeAsNew()       { return place (false); }

juce::String QLReplacementCopy::place (bool replacing)
{
    if (fd < 0)
        return openError;
    if (writeError.isNotEmpty())
        return writeError;

    // Whole on the disk and with its attributes before it has a name.
    if (::fsync (fd) != 0)
        return fileReplacementError ("the copy could not reach the disk");
    if (const auto kept = giveAttributes(); kept.isNotEmpty())
        return kept;

    // The copy gets its name at the last moment: a kill before this leaves nothing. A copy
    // without a name that replaces nothing takes the original's name at once: linkat, like the
    // rename below, refuses a name that is taken.
    const auto named = name.getFile();
    const auto target = original.getFullPathName();
    bool placed = false;
    if (unnamed)
    {
        const auto self = "/proc/self/fd/" + juce::String (fd);
        const auto linkName = replacing ? named.getFullPathName() : target;
        if (::linkat (AT_FDCWD, self.toRawUTF8(), AT_FDCWD, linkName.toRawUTF8(), AT_SYMLINK_FOLLOW) != 0)
            return fileReplacementError (errno == EEXIST && ! replacing ? "a file of that name appeared meanwhile"
                                                                        : "the copy could not be given a name");
        placed = ! replacing;
    }
    const bool closed = ::close (fd) == 0;
    fd = -1;
    if (! closed)
    {
        if (placed)
            ::unlink (target.toRawUTF8());
        return fileReplacementError ("the copy could not be closed");
    }

    // rename(2) leaves the original where it was when it fails.
    if (replacing && std::rename (named.getFullPathName().toRawUTF8(), target.toRawUTF8()) != 0)
        return fileReplacementError ("the new copy could not replace the file");
    if (! replacing && ! placed)
    {
        const auto from = named.getFullPathName();
        int renamed = ::renameat2 (AT_FDCWD, from.toRawUTF8(), AT_FDCWD, target.toRawUTF8(), RENAME_NOREPLACE);
        // A file system that cannot refuse to replace in a rename refuses it in a link.
        if (renamed != 0 && errno == EINVAL && (renamed = ::link (from.toRawUTF8(), target.toRawUTF8())) == 0)
            ::unlink (from.toRawUTF8());
        if (renamed != 0)
            return fileReplacementError (errno == EEXIST ? "a file of that name appeared meanwhile" : "the copy could not be given its name");
    }

    // The new name lasts once the folder reaches the disk; the file is in place either way.
    if (const int folder = ::open (original.getParentDirectory().getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        folder >= 0)
    {
        ::fsync (folder);
        ::close (folder);
    }
    return {};
}

//==============================================================================
namespace
{
/** A buffered stream into a replacement copy; a failed write fails this and every later call. */
class QLReplacementStream final : public juce::OutputStream
{
public:
    explicit QLReplacementStream (QLReplacementCopy& c) : copy (c) { buffer.reserve (bufferSize); }

    bool failed() const  { return broken; }

    void flush() override
    {
        if (! broken && ! buffer.empty())
            broken = ! copy.write (buffer.data(), buffer.size());
        buffer.clear();
    }

    bool setPosition (juce::int64 position) override  { return position == getPosition(); }
    juce::int64 getPosition() override  { return copy.getSize() + (juce::int64) buffer.size(); }

    bool write (const void* data, size_t size) override
    {
        if (broken)
            return false;
        if (buffer.size() + size > bufferSize)
        {
            flush();
            if (broken)
                return false;
            if (size > bufferSize)
                return ! (broken = ! copy.write (data, size));
        }
        const auto* bytes = static_cast<const char*> (data);
        buffer.insert (buffer.end(), bytes, bytes + size);
        return true;
    }

private:
    static constexpr size_t bufferSize = 1 << 16;
    QLReplacementCopy& copy;
    std::vector<char> buffer;
    bool broken = false;
};
}

juce::Result writeFileWhole (const juce::File& target, const std::function<bool (juce::OutputStream&)>& write,
                            QLReplacementCopy::Attributes attributes)
{
    const auto failure = [&target] (const juce::String& why)
    {
        return juce::Result::fail ("Unable to write " + target.getFullPathName() + ": " + why);
    };
    QLReplacementCopy copy (target, attributes);
    if (copy.getOpenError().isNotEmpty())
        return failure (copy.getOpenError());
    {
        QLReplacementStream out (copy);
        const bool written = write (out);
        out.flush();
        if (out.failed())
            return failure (copy.getWriteError().isNotEmpty() ? copy.getWriteError() : juce::String ("the copy could not be written"));
        if (! written)
            return failure ("the contents could not be made");
    }
    if (const auto replaced = copy.replaceOriginal(); replaced.isNotEmpty())
        return failure (replaced);
    return juce::Result::ok();
}
