#include "platform/system/QLSystemFolders.h"

#include <cerrno>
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

bool QLSystemFolders::canWriteInto (const juce::File& folder)
{
    if (! folder.isDirectory())
        return false;

    auto probe = folder.getNonexistentChildFile (".writeprobe", ".tmp", false);
    const juce::String content ("probe");
    bool ok = probe.replaceWithText (content, false, false, nullptr) && probe.loadFileAsString() == content;
    probe.deleteFile();
    return ok && ! probe.exists();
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
