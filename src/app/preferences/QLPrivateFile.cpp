#include "app/preferences/QLPrivateFile.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace QLPrivateFile
{
bool writePrivateFile (const juce::File& target, const juce::String& text)
{
    return writePrivateFile (target, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

bool writePrivateFile (const juce::File& target, const void* data, size_t size)
{
    const auto folder = target.getParentDirectory();
    if (! folder.createDirectory())
        return false;

    juce::File temporary;
    int fd = -1;

    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt)
    {
        temporary = folder.getChildFile ("." + target.getFileName() + "-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
        fd = ::open (temporary.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            return false;
    }

    if (fd < 0)
        return false;

    const auto* bytes = static_cast<const char*> (data);
    size_t left = size;
    bool written = ::fchmod (fd, 0600) == 0;

    while (written && left > 0)
    {
        const auto n = ::write (fd, bytes, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            written = false;
            break;
        }
        bytes += n;
        left -= (size_t) n;
    }

    written = ::close (fd) == 0 && written;

    if (written && std::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
        return true;

    temporary.deleteFile();
    return false;
}

bool makePrivateFile (const juce::File& file)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;

    const bool changed = ::fchmod (fd, 0600) == 0;
    ::close (fd);
    return changed;
}
}
