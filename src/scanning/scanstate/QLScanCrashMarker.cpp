#include "scanning/scanstate/QLScanCrashMarker.h"

#include "app/preferences/QLApplication.h"
#include "platform/files/RegularFileRead.h"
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

namespace
{
juce::MemoryBlock markerContent (const juce::String& text, const juce::StringArray& filesBeingRead)
{
    juce::MemoryOutputStream content;
    content.write (text.toRawUTF8(), std::strlen (text.toRawUTF8()));
    content.writeByte (0);   // the text and its zero byte
    for (auto& file : filesBeingRead)
        content << file << "\n";
    return content.getMemoryBlock();
}

bool writeWhole (int fd, const void* data, size_t length, off_t offset)
{
    const auto* bytes = static_cast<const char*> (data);
    size_t written = 0;
    while (written < length)
    {
        const auto n = ::pwrite (fd, bytes + written, length - written, offset + (off_t) written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += (size_t) n;
    }
    return true;
}

/** Makes the marker anew under a scratch name and renames it over the old one; the descriptor
    of the new marker, or -1. */
int replaceMarker (const juce::MemoryBlock& content)
{
    const auto path = QLScanCrashMarker::markerFile().getFullPathName();
    const auto scratch = path + ".new";
    // unlink removes a link itself, never its target; rename replaces a link, never its target.
    ::unlink (scratch.toRawUTF8());

    const int fd = ::open (scratch.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;

    if (! writeWhole (fd, content.getData(), content.getSize(), 0) || ::rename (scratch.toRawUTF8(), path.toRawUTF8()) != 0)
    {
        ::close (fd);
        ::unlink (scratch.toRawUTF8());
        return -1;
    }
    return fd;
}

// What one pwrite at offset 0 puts into the page cache is seen whole or not at all by a process
// killed around it, so long as it fits in one page.
constexpr size_t inPlaceLimit = 4096;
}

bool QLScanCrashMarker::write (const juce::String& text, const juce::StringArray& filesBeingRead)
{
    const int fd = replaceMarker (markerContent (text, filesBeingRead));
    if (fd < 0)
        return false;
    ::close (fd);
    return true;
}

QLScanCrashMarker::Open::~Open()
{
    close();
}

void QLScanCrashMarker::Open::close()
{
    if (fd >= 0)
        ::close (fd);
    fd = -1;
    length = 0;
}

bool QLScanCrashMarker::Open::create (const juce::String& text)
{
    close();
    const auto content = markerContent (text, {});
    fd = replaceMarker (content);
    length = fd >= 0 ? content.getSize() : 0;
    return fd >= 0;
}

bool QLScanCrashMarker::Open::rewrite (const juce::String& text, const juce::StringArray& filesBeingRead)
{
    auto content = markerContent (text, filesBeingRead);
    if (fd >= 0 && content.getSize() <= inPlaceLimit)
    {
        // Never shorter than before, so that no truncation follows and no moment shows a part
        // of two markers: the lines after the zero byte are padded with empty ones, which the
        // reader passes over.
        if (content.getSize() < length)
        {
            const auto used = content.getSize();
            content.setSize (length);
            std::memset (static_cast<char*> (content.getData()) + used, '\n', length - used);
        }
        if (writeWhole (fd, content.getData(), content.getSize(), 0))
        {
            length = content.getSize();
            return true;
        }
    }

    // A marker too long to rewrite at once is replaced whole, as is one that cannot be written.
    close();
    fd = replaceMarker (content);
    length = fd >= 0 ? content.getSize() : 0;
    return fd >= 0;
}

namespace
{
/** The marker's text and, after its zero byte, the lines that follow; both empty without a marker. */
std::pair<juce::String, juce::String> readCrashMarkerParts()
{
    const auto file = QLScanCrashMarker::markerFile();
    if (! file.existsAsFile() || file.isSymbolicLink())
        return {};
    // A regular file within the bound, or no marker: what a run writes is a database's id and a
    // few paths, and whatever else lies under that name must not block or fill the open.
    juce::MemoryBlock bytes;
    const auto outcome = qlfiles::readRegularFile (file, QLScanCrashMarker::maxMarkerBytes, bytes);
    if (outcome != qlfiles::ReadOutcome::read)
    {
        if (outcome != qlfiles::ReadOutcome::missing)
            qlfiles::logRefusal (file.getFullPathName(), qlfiles::describe (outcome, QLScanCrashMarker::maxMarkerBytes));
        return {};
    }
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
