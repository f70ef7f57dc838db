#include "scanning/scanstate/QLScanCrashMarker.h"

#include "app/preferences/QLApplication.h"
#include "platform/text/QLUTF8Text.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace
{
juce::File crashMarkerFolder()
{
    if (const char* runtime = std::getenv ("XDG_RUNTIME_DIR"))
    {
        struct stat info {};
        if (runtime[0] == '/' && lstat (runtime, &info) == 0 && S_ISDIR (info.st_mode) && info.st_uid == getuid())
            return juce::File (QLUTF8Text::toString (runtime));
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
    return write (text, {});
}

bool QLScanCrashMarker::write (const juce::String& text, const juce::StringArray& filesBeingRead)
{
    const auto path = markerFile().getFullPathName();
    const auto scratch = path + ".new";
    // unlink removes a link itself, never its target; rename replaces a link, never its target.
    ::unlink (scratch.toRawUTF8());

    const int fd = ::open (scratch.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;

    juce::MemoryOutputStream content;
    content.write (text.toRawUTF8(), std::strlen (text.toRawUTF8()));
    content.writeByte (0);   // the text and its zero byte
    for (auto& file : filesBeingRead)
        content << file << "\n";

    const auto* bytes = static_cast<const char*> (content.getData());
    const size_t length = content.getDataSize();
    size_t written = 0;
    while (written < length)
    {
        const auto n = ::write (fd, bytes + written, length - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += (size_t) n;
    }
    ::close (fd);

    if (written != length || ::rename (scratch.toRawUTF8(), path.toRawUTF8()) != 0)
    {
        ::unlink (scratch.toRawUTF8());
        return false;
    }
    return true;
}

namespace
{
/** The marker's text and, after its zero byte, the lines that follow; both empty without a marker. */
std::pair<juce::String, juce::String> readCrashMarkerParts()
{
    const auto file = QLScanCrashMarker::markerFile();
    if (! file.existsAsFile() || file.isSymbolicLink())
        return {};
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    const auto* data = static_cast<const char*> (bytes.getData());
    size_t length = 0;
    while (length < bytes.getSize() && data[length] != 0)
        ++length;
    const auto rest = length + 1 < bytes.getSize() ? bytes.getSize() - length - 1 : 0;
    return { QLUTF8Text::toString (data, (int) length), rest > 0 ? QLUTF8Text::toString (data + length + 1, (int) rest) : juce::String() };
}
}

juce::String QLScanCrashMarker::read()
{
    return readCrashMarkerParts().first;
}

juce::StringArray QLScanCrashMarker::readFilesBeingRead()
{
    juce::StringArray files;
    files.addTokens (readCrashMarkerParts().second, "\n", {});
    files.removeEmptyStrings();
    return files;
}

void QLScanCrashMarker::remove()
{
    ::unlink (markerFile().getFullPathName().toRawUTF8());
}
