/*
 * Keeps a small marker file: write makes it anew, read returns its text and remove deletes it.
 * Each of them asks markerFile for the path afresh, so they meet at the same file only while
 * XDG_RUNTIME_DIR and the folder it names stay as they are.
 */
#include "scanning/services/QLScanCrashMarker.h"

#include "app/services/QLApplication.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
juce::File crashMarkerFolder()
{
    if (const char* runtime = std::getenv ("XDG_RUNTIME_DIR"))
    {
        struct stat info {};
        // lstat looks at the name itself, so a link to a folder is turned down, as is a relative
        // path; both lead to the support folder.
        if (runtime[0] == '/' && lstat (runtime, &info) == 0 && S_ISDIR (info.st_mode) && info.st_uid == getuid())
            return juce::File (juce::String::fromUTF8 (runtime));
    }
    return QLApplication::getInstance()->getSupportFolder();
}
}

juce::File QLScanCrashMarker::markerFile()
{
    return crashMarkerFolder().getChildFile ("qlscanner");
}

bool QLScanCrashMarker::write (const juce::String& text)
{
    const auto path = markerFile().getFullPathName();
    // unlink removes a link itself, never its target.
    ::unlink (path.toRawUTF8());

    // O_EXCL makes the open fail if the name has been taken again since the unlink.
    const int fd = ::open (path.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;

    const char* bytes = text.toRawUTF8();
    const size_t length = std::strlen (bytes) + 1; // the text and its zero byte
    size_t written = 0;
    while (written < length)
    {
        // One call may take fewer bytes than asked for; the next goes on from written.
        const auto n = ::write (fd, bytes + written, length - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += (size_t) n;
    }
    ::close (fd);
    return written == length;
}

juce::String QLScanCrashMarker::read()
{
    const auto file = markerFile();
    if (! file.existsAsFile() || file.isSymbolicLink())
        return {};
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    const auto* data = static_cast<const char*> (bytes.getData());
    size_t length = 0;
    // The size bounds the search, so a marker without a zero byte is read to its end.
    while (length < bytes.getSize() && data[length] != 0)
        ++length;
    return juce::String::fromUTF8 (data, (int) length);
}

void QLScanCrashMarker::remove()
{
    ::unlink (markerFile().getFullPathName().toRawUTF8());
}
