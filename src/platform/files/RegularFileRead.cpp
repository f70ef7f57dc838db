/*
 * readRegularFile() does the reading and reports how it ended; the other readers build on it. The
 * text variants decode what it leaves in the block, and the start variants also log a refusal and
 * may move an oversized file out of the way. Whatever the outcome, the caller's old bytes or text
 * are replaced, with nothing if the file was refused.
 */
#include "platform/files/RegularFileRead.h"

#include "platform/files/WholeFileCopy.h"
#include "platform/text/QLUTF8Text.h"

#include <cerrno>
#include <mutex>
#include <set>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qlfiles
{
ReadOutcome readRegularFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& bytes)
{
    bytes.reset();
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    // ENOTDIR means that a parent in the path is not a folder, so the file cannot exist either.
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? ReadOutcome::missing : ReadOutcome::failed;

    struct stat info {};
    ReadOutcome outcome = ReadOutcome::read;
    if (::fstat (fd, &info) != 0)
        outcome = ReadOutcome::failed;
    else if (! S_ISREG (info.st_mode))
        outcome = ReadOutcome::notRegular;
    else if ((juce::int64) info.st_size > maxBytes)
        outcome = ReadOutcome::tooLarge;

    if (outcome == ReadOutcome::read)
    {
        {
            // Writes straight into bytes; its size is what was written once the stream goes.
            juce::MemoryOutputStream out (bytes, false);
            // The size only reserves room; the loop reads to the end of the file, whatever its
            // length has become.
            out.preallocate ((size_t) info.st_size);
            char chunk[65536];
            juce::int64 total = 0;
            for (;;)
            {
                const auto n = ::read (fd, chunk, sizeof (chunk));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0)
                {
                    outcome = ReadOutcome::failed;
                    break;
                }
                if (n == 0)
                    break;
                // A file that grew past the bound while it was read is refused as a large one is.
                if (total + n > maxBytes)
                {
                    // With a bound of 100000, a file that has grown to 110000 bytes may pass a
                    // first chunk of 65536, but a second of 44464 would exceed the bound and is
                    // not stored.
                    outcome = ReadOutcome::tooLarge;
                    break;
                }
                out.write (chunk, (size_t) n);
                total += n;
            }
        }
        // Emptied only after the stream is gone, since its destructor still sets the size of the
        // block.
        if (outcome != ReadOutcome::read)
            bytes.reset();
    }

    ::close (fd);
    return outcome;
}

ReadOutcome readRegularText (const juce::File& file, juce::int64 maxBytes, juce::String& text)
{
    juce::MemoryBlock bytes;
    const auto outcome = readRegularFile (file, maxBytes, bytes);
    // The length is passed as an int, so maxBytes has to stay below 2 GB, as both bounds in the
    // header do.
    text = QLUTF8Text::toString (static_cast<const char*> (bytes.getData()), (int) bytes.getSize());
    return outcome;
}

ReadOutcome readStartFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& bytes, WhenTooLarge whenTooLarge)
{
    const auto outcome = readRegularFile (file, maxBytes, bytes);
    // A missing file is an ordinary case at start and is not logged.
    if (outcome != ReadOutcome::read && outcome != ReadOutcome::missing)
    {
        logRefusal (file.getFullPathName(), describe (outcome, maxBytes));
        if (outcome == ReadOutcome::tooLarge && whenTooLarge == WhenTooLarge::setAside)
            setAside (file);
    }
    return outcome;
}

ReadOutcome readStartText (const juce::File& file, juce::int64 maxBytes, juce::String& text, WhenTooLarge whenTooLarge)
{
    juce::MemoryBlock bytes;
    const auto outcome = readStartFile (file, maxBytes, bytes, whenTooLarge);
    text = QLUTF8Text::toString (static_cast<const char*> (bytes.getData()), (int) bytes.getSize());
    return outcome;
}

void logRefusal (const juce::String& path, const juce::String& why)
{
    static std::mutex lock;
    static std::set<juce::String> told;
    const auto line = "Not read: " + path + " " + why;
    {
        const std::lock_guard<std::mutex> held (lock);
        // The whole line is the key, so the same path refused for another reason is logged again.
        if (! told.insert (line).second)
            return;
    }
    // Logged after the lock is released, so that a slow log does not hold up other threads.
    juce::Logger::writeToLog (line);
}

bool setAside (const juce::File& file)
{
    const auto aside = file.getSiblingFile (file.getFileName() + ".unreadable");
    if (const auto moved = moveFileWhole (file, aside); moved.failed())
    {
        juce::Logger::writeToLog ("Unable to move " + file.getFullPathName() + " aside: " + moved.getErrorMessage());
        return false;
    }
    return true;
}

juce::String describe (ReadOutcome outcome, juce::int64 maxBytes)
{
    switch (outcome)
    {
        case ReadOutcome::read:       return {};
        case ReadOutcome::missing:    return "is not there";
        case ReadOutcome::notRegular: return "is not a regular file";
        case ReadOutcome::tooLarge:
            // A bound of 67108864 reads as "64 MB", while 1000000, not a whole number of
            // megabytes, reads as "1000000 bytes".
            return "is larger than " + (maxBytes % (1024 * 1024) == 0 ? juce::String (maxBytes / (1024 * 1024)) + " MB"
                                                                      : juce::String (maxBytes) + " bytes");
        case ReadOutcome::failed:     break;
    }
    return "cannot be read";
}
}
