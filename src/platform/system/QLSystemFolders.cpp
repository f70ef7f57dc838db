#include "platform/system/QLSystemFolders.h"
#include "platform/sockets/QLLocalSockets.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <cstdlib>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

juce::File QLSystemFolders::commonApplicationData()
{
    if (const char* configured = std::getenv ("QL_COMMON_APPDATA"))
        if (*configured != 0 && juce::File::isAbsolutePath (configured))
            return juce::File (configured);

    return juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory);
}

namespace
{
struct RoamingOverride
{
    std::mutex lock;
    juce::File folder;
};

RoamingOverride& roamingOverride()
{
    static RoamingOverride state;
    return state;
}
}

juce::File QLSystemFolders::roamingApplicationData()
{
    {
        auto& state = roamingOverride();
        const std::lock_guard<std::mutex> held (state.lock);
        if (state.folder != juce::File())
            return state.folder;
    }
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

juce::File QLSystemFolders::existingUserFolder (juce::File::SpecialLocationType type)
{
    const auto folder = juce::File::getSpecialLocation (type);
    return folder.isDirectory() ? folder : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

void QLSystemFolders::setRoamingApplicationDataOverride (const juce::File& folder)
{
    auto& state = roamingOverride();
    const std::lock_guard<std::mutex> held (state.lock);
    state.folder = folder;
}

bool QLSystemFolders::isTrustedModuleFolder (const juce::File& folder, juce::String* reason)
{
    struct stat info {};

    if (::stat (folder.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISDIR (info.st_mode))
    {
        if (reason != nullptr)
            *reason = "not a folder";
        return false;
    }

    if (info.st_uid != 0 && info.st_uid != ::getuid())
    {
        if (reason != nullptr)
            *reason = "owned by another user";
        return false;
    }

    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    {
        if (reason != nullptr)
            *reason = "writable by group or others";
        return false;
    }

    return true;
}

int QLSystemFolders::writeProbe (const juce::File& folder)
{
    if (! folder.isDirectory())
        return ENOTDIR;

    const auto probe = folder.getNonexistentChildFile (".writeprobe", ".tmp", false).getFullPathName();
    const int fd = ::open (probe.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;

    // A full disk still makes the file: only its first block, reaching the disk, tells.
    static const char content[] = "probe";
    int error = 0;
    if (::write (fd, content, sizeof (content)) != (ssize_t) sizeof (content))
        error = errno != 0 ? errno : ENOSPC;
    else if (::fsync (fd) != 0)
        error = errno;
    if (::close (fd) != 0 && error == 0)
        error = errno;
    if (::unlink (probe.toRawUTF8()) != 0 && error == 0)
        error = errno;
    return error;
}

bool QLSystemFolders::secureRandom64 (std::uint64_t& value)
{
    auto* bytes = reinterpret_cast<unsigned char*> (&value);
    size_t filled = 0;

    while (filled < sizeof (value))
    {
        auto got = ::getrandom (bytes + filled, sizeof (value) - filled, 0);

        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }

        filled += (size_t) got;
    }

    return true;
}

bool QLSystemFolders::makePrivateFolder (const juce::File& folder)
{
    if (folder == juce::File() || ! folder.getParentDirectory().createDirectory())
        return false;
    return qlsock::makePrivateFolder (folder.getFullPathName().toStdString());
}

juce::File QLSystemFolders::userCacheFolder()
{
    juce::String base;
    if (const char* configured = std::getenv ("XDG_CACHE_HOME"); configured != nullptr && juce::File::isAbsolutePath (configured))
        base = configured;
    else if (const char* home = std::getenv ("HOME"); home != nullptr && juce::File::isAbsolutePath (home))
        base = juce::File (home).getChildFile (".cache").getFullPathName();
    else
        return {};

    // The base may be shared with other programs; only our own folder inside it must be private.
    if (! juce::File (base).createDirectory())
        return {};
    const auto folder = juce::File (base).getChildFile ("REVedoDuru");
    if (! makePrivateFolder (folder))
        return {};
    return folder;
}
