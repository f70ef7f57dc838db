#include "foundation/files/FileReplacement.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace
{
juce::String fileReplacementError (const char* what)
{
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

    for (auto* name = names.data(); name < names.data() + listSize; name += std::strlen (name) + 1)
    {
        const auto valueSize = ::getxattr (from, name, nullptr, 0);
        if (valueSize < 0)
            return fileReplacementError ("an extended attribute could not be read");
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

juce::String replaceFileKeepingAttributes (const juce::File& copy, const juce::File& original)
{
    const auto kept = copyFileAttributes (original, copy);
    if (kept.isNotEmpty())
        return kept;

    if (std::rename (copy.getFullPathName().toRawUTF8(), original.getFullPathName().toRawUTF8()) != 0)
        return fileReplacementError ("the new copy could not replace the file");
    return {};
}

bool writeFileWhole (const juce::File& target, const std::function<bool (juce::OutputStream&)>& write)
{
    juce::TemporaryFile temporary (target);
    {
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk() || ! write (out))
            return false;
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}
