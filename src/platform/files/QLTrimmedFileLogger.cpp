/*
 * Cuts the log to its tail before the logger is created, so the logger appends to the file already
 * shortened.
 */
#include "platform/files/QLTrimmedFileLogger.h"

#include "platform/files/FileReplacement.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
void trimLog (const juce::File& file, juce::int64 keptBytes)
{
    juce::MemoryBlock tail;
    {
        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            return;
        struct stat info {};
        const bool tooLong = ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && info.st_size > keptBytes;
        if (tooLong)
        {
            tail.setSize ((size_t) keptBytes);
            // A log of 200000 bytes with 131072 kept is read from offset 68928.
            const auto got = ::pread (fd, tail.getData(), tail.getSize(), (off_t) (info.st_size - keptBytes));
            tail.setSize (got > 0 ? (size_t) got : 0);
        }
        ::close (fd);
    }

    const auto* bytes = static_cast<const char*> (tail.getData());
    const auto* end = bytes + tail.getSize();
    // The tail mostly begins inside a line, so it is kept from the first line end on: "abc\ndef"
    // becomes "\ndef". A tail without a line end, or with a zero byte before it, leaves the log
    // uncut; so does an empty tail, which is what a short log or a failed read gives.
    const auto* from = std::find_if (bytes, end, [] (char c) { return c == '\n' || c == '\r' || c == 0; });
    if (from == end || *from == 0)
        return;

    const auto written = writeFileWhole (file, [from, end] (juce::OutputStream& out) { return out.write (from, (size_t) (end - from)); });
    if (written.failed())
        juce::Logger::writeToLog ("A log was not cut down: " + written.getErrorMessage());
}
}

std::unique_ptr<juce::FileLogger> qlMakeTrimmedFileLogger (const juce::File& file, const juce::String& welcome, juce::int64 keptBytes)
{
    if (keptBytes > 0)
        trimLog (file, keptBytes);
    // Cut above: a size below 0 keeps the framework from cutting it again.
    return std::make_unique<juce::FileLogger> (file, welcome, -1);
}
