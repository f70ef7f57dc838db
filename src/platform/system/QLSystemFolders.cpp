/*
 * Finds the user's and the system's folders and checks or prepares folders for use. Folder lookups
 * take an override or environment variable first, then the user's configuration, then a default.
 * The roaming override is the one state kept here, guarded by its own mutex. The cache folder is
 * built in two steps, an ordinary base and then a private folder inside it, and an empty File
 * reports failure.
 */
#include "platform/system/QLSystemFolders.h"
#include "platform/files/RegularFileRead.h"
#include "platform/sockets/QLLocalSockets.h"
#include "platform/text/QLUTF8Text.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <cstdlib>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

juce::File QLSystemFolders::commonApplicationData()
{
    if (const auto configured = QLUTF8Text::toString (std::getenv ("QL_COMMON_APPDATA")); juce::File::isAbsolutePath (configured))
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

// The lock is held only while the override is looked at; the file read in userFolder happens after
// its release. An empty File as override counts as none.
juce::File QLSystemFolders::roamingApplicationData()
{
    {
        auto& state = roamingOverride();
        const std::lock_guard<std::mutex> held (state.lock);
        if (state.folder != juce::File())
            return state.folder;
    }
    return userFolder (juce::File::userApplicationDataDirectory);
}

// userFolder may return a default that does not exist, so the home folder stands in for it here.
juce::File QLSystemFolders::existingUserFolder (juce::File::SpecialLocationType type)
{
    const auto folder = userFolder (type);
    return folder.isDirectory() ? folder : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

namespace
{
// Far above the dozen lines the file holds.
constexpr juce::int64 maxUserDirsFileBytes = 1024 * 1024;

/** The lines of ~/.config/user-dirs.dirs, read anew at each call as JUCE reads them (the user
    may name another folder while the program runs); empty when it is missing or refused, the
    refusal logged once. */
juce::StringArray userDirsLines()
{
    juce::String text;
    qlfiles::readStartText (juce::File ("~/.config/user-dirs.dirs"), maxUserDirsFileBytes, text);
    juce::StringArray lines;
    lines.addLines (text);
    return lines;
}
}

// Each known type maps to a key in user-dirs.dirs and a default under the home folder; other types
// go straight to JUCE. XDG_CONFIG_HOME too is looked up in that file here, not in the environment.
juce::File QLSystemFolders::userFolder (juce::File::SpecialLocationType type)
{
    const char* key = nullptr;
    const char* fallback = nullptr;
    switch (type)
    {
        case juce::File::userDocumentsDirectory:       key = "XDG_DOCUMENTS_DIR"; fallback = "~/Documents"; break;
        case juce::File::userMusicDirectory:           key = "XDG_MUSIC_DIR";     fallback = "~/Music";     break;
        case juce::File::userMoviesDirectory:          key = "XDG_VIDEOS_DIR";    fallback = "~/Videos";    break;
        case juce::File::userPicturesDirectory:        key = "XDG_PICTURES_DIR";  fallback = "~/Pictures";  break;
        case juce::File::userDesktopDirectory:         key = "XDG_DESKTOP_DIR";   fallback = "~/Desktop";   break;
        case juce::File::userApplicationDataDirectory: key = "XDG_CONFIG_HOME";   fallback = "~/.config";   break;
        default:                                       return juce::File::getSpecialLocation (type);
    }

    for (const auto& each : userDirsLines())
    {
        const auto line = each.trimStart();
        if (! line.startsWith (key))
            continue;
        // As JUCE reads it: XDG_MUSIC_DIR="$HOME/Music" is /home/user/Music.
        const auto path = line.replace ("$HOME", juce::File ("~").getFullPathName())
                              .fromFirstOccurrenceOf ("=", false, false).trim().unquoted();
        // An entry naming a missing folder is passed over and the search continues, ending at the
        // default, which is returned without a check that it exists.
        if (juce::File::isAbsolutePath (path) && juce::File (path).isDirectory())
            return juce::File (path);
    }
    return juce::File (fallback);
}

void QLSystemFolders::setRoamingApplicationDataOverride (const juce::File& folder)
{
    auto& state = roamingOverride();
    const std::lock_guard<std::mutex> held (state.lock);
    state.folder = folder;
}

// Tests run in order and the first failure sets the reason, which stays untouched on success. stat
// follows a symbolic link, so owner and mode are those of the folder it leads to.
bool QLSystemFolders::isTrustedModuleFolder (const juce::File& folder, juce::String* reason)
{
    struct stat info {};

    if (::stat (folder.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISDIR (info.st_mode))
    {
        if (reason != nullptr)
            *reason = "not a folder";
        return false;
    }

    // Root and the real user of this process are the accepted owners.
    if (info.st_uid != 0 && info.st_uid != ::getuid())
    {
        if (reason != nullptr)
            *reason = "owned by another user";
        return false;
    }

    // One write bit is enough to refuse: mode 0775 fails through its group bit, while 0755 passes.
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    {
        if (reason != nullptr)
            *reason = "writable by group or others";
        return false;
    }

    return true;
}

// Returns 0 when a small file could be created, written, flushed, closed and removed, else an
// errno value.
int QLSystemFolders::writeProbe (const juce::File& folder)
{
    if (! folder.isDirectory())
        return ENOTDIR;

    const auto probe = folder.getNonexistentChildFile (".writeprobe", ".tmp", false).getFullPathName();
    // O_EXCL makes the open fail if something took the name since it was chosen, so no existing
    // file is overwritten.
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
    // Close and unlink run even after a failed write, so the descriptor and the probe file do not
    // linger; their errors count only when no earlier one is held.
    if (::close (fd) != 0 && error == 0)
        error = errno;
    if (::unlink (probe.toRawUTF8()) != 0 && error == 0)
        error = errno;
    return error;
}

// The value is complete only when true is returned; a failure part-way can leave some of its bytes
// changed.
bool QLSystemFolders::secureRandom64 (std::uint64_t& value)
{
    auto* bytes = reinterpret_cast<unsigned char*> (&value);
    size_t filled = 0;

    // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
    // resumes at the first unfilled byte.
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
    // The parents are made in the ordinary way; only the last folder goes through the private step
    // below.
    if (folder == juce::File() || ! folder.getParentDirectory().createDirectory())
        return false;
    return qlsock::makePrivateFolder (folder.getFullPathName().toStdString());
}

juce::File QLSystemFolders::userCacheFolder()
{
    juce::String base;
    // With XDG_CACHE_HOME unset and HOME=/home/user, the result is /home/user/.cache/REVedoDuru.
    if (const auto configured = QLUTF8Text::toString (std::getenv ("XDG_CACHE_HOME")); juce::File::isAbsolutePath (configured))
        base = configured;
    else if (const auto home = QLUTF8Text::toString (std::getenv ("HOME")); juce::File::isAbsolutePath (home))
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
