#pragma once

#include "QLJuce.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

namespace qltest
{
/** A size-limited tmpfs mounted on a fresh folder for its lifetime: a disk that really fills, so
    writes fail with ENOSPC as they do on a full drive. Mounting needs the privilege to mount;
    where the machine refuses it, isMounted() is false and whyNot() says why, so that the test can
    fall back to ScopedFileSizeLimit or skip naming the reason. */
class ScopedSmallFilesystem
{
public:
    explicit ScopedSmallFilesystem (juce::int64 bytes)
    {
        char folderName[] = "/tmp/ql-small-disk-XXXXXX";
        if (::mkdtemp (folderName) == nullptr)
        {
            why = "no folder to mount on: " + juce::String (std::strerror (errno));
            return;
        }
        folder = juce::File (folderName);

        const auto options = "size=" + juce::String (bytes) + ",mode=0700";
        if (::mount ("tmpfs", folderName, "tmpfs", MS_NOSUID | MS_NODEV, options.toRawUTF8()) != 0)
        {
            why = "mounting a " + juce::String (bytes) + "-byte tmpfs was refused: " + juce::String (std::strerror (errno));
            ::rmdir (folderName);
            folder = juce::File();
            return;
        }
        mounted = true;
    }

    ~ScopedSmallFilesystem()
    {
        if (mounted)
            ::umount2 (folder.getFullPathName().toRawUTF8(), MNT_DETACH);
        if (folder != juce::File())
            ::rmdir (folder.getFullPathName().toRawUTF8());
    }

    bool isMounted() const noexcept                 { return mounted; }
    /** The mounted folder; none when the mount was refused. */
    const juce::File& getFolder() const noexcept    { return folder; }
    const juce::String& whyNot() const noexcept     { return why; }

    ScopedSmallFilesystem (const ScopedSmallFilesystem&) = delete;
    ScopedSmallFilesystem& operator= (const ScopedSmallFilesystem&) = delete;

private:
    juce::File folder;
    juce::String why;
    bool mounted = false;
};
}
