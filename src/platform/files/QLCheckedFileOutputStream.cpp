/*
 * Bytes handed to write() gather in a buffer and reach the descriptor when the next block does not
 * fit, before a seek, on flush() or at destruction. A failure met on the way is passed to the
 * status object, which keeps the first text. write() asks that status before it takes anything, so
 * one failure makes the stream refuse all later writes. The position counts bytes taken from the
 * caller, buffered ones included, and so can run ahead of the descriptor's own offset.
 */
#include "platform/files/QLCheckedFileOutputStream.h"
#include "platform/text/QLUTF8Text.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

void QLWriteStatus::fail (const juce::String& text)
{
    const juce::SpinLock::ScopedLockType sl (lock);
    // An empty error means no failure to failed(), so an empty text must be swapped for a real
    // sentence here.
    if (error.isEmpty())
        error = text.isNotEmpty() ? text : juce::String ("the file could not be written");
}

bool QLWriteStatus::failed() const
{
    const juce::SpinLock::ScopedLockType sl (lock);
    return error.isNotEmpty();
}

juce::String QLWriteStatus::getError() const
{
    const juce::SpinLock::ScopedLockType sl (lock);
    return error;
}

//==============================================================================
QLCheckedFileOutputStream::QLCheckedFileOutputStream (const juce::File& target, size_t size,
                                                      std::shared_ptr<QLWriteStatus> writeStatus)
    : file (target), status (writeStatus != nullptr ? std::move (writeStatus) : std::make_shared<QLWriteStatus>()),
      bufferSize (juce::jmax ((size_t) 1, size))
{
    fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
    {
        fail ("opening", errno);
        return;
    }
    // An empty file is not truncated again: on ext4 truncating even an empty file makes its
    // close start the writeback of everything written.
    if (::lseek (fd, 0, SEEK_END) > 0 && ::ftruncate (fd, 0) != 0)
        fail ("emptying", errno);
    ::lseek (fd, 0, SEEK_SET);
    buffer.malloc (bufferSize);
}

QLCheckedFileOutputStream::~QLCheckedFileOutputStream()
{
    if (fd < 0)
        return;
    flush();
    if (::close (fd) != 0)
        fail ("closing", errno);
}

void QLCheckedFileOutputStream::fail (const char* what, int error)
{
    // The error number arrives as an argument, taken by the caller, because building these strings
    // could change errno.
    status->fail (juce::String (what) + " " + file.getFullPathName() + " failed: " + QLUTF8Text::toString (std::strerror (error)));
}

bool QLCheckedFileOutputStream::writeOut (const char* data, size_t numBytes)
{
    while (numBytes > 0)
    {
        const auto written = ::write (fd, data, numBytes);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
        {
            // A write that takes nothing (a file-size limit reached on the boundary) is a full disk too.
            fail ("writing", written < 0 ? errno : ENOSPC);
            return false;
        }
        // The system may take less than asked: of 4096 bytes with 1000 taken, the next round
        // offers the remaining 3096.
        data += written;
        numBytes -= (size_t) written;
    }
    return true;
}

void QLCheckedFileOutputStream::flush()
{
    if (fd < 0 || buffered == 0)
        return;
    // The count is cleared before the write, so bytes whose write failed are dropped and not sent
    // again by the destructor.
    const auto pending = std::exchange (buffered, 0);
    writeOut (buffer.get(), pending);
}

juce::int64 QLCheckedFileOutputStream::getPosition()
{
    return position;
}

bool QLCheckedFileOutputStream::setPosition (juce::int64 newPosition)
{
    if (fd < 0)
        return false;
    if (newPosition == position)
        return true;
    // Buffered bytes belong at the old offset and must go out before the descriptor moves.
    flush();
    if (::lseek (fd, (off_t) newPosition, SEEK_SET) < 0)
    {
        fail ("seeking in", errno);
        return false;
    }
    position = newPosition;
    return true;
}

bool QLCheckedFileOutputStream::write (const void* data, size_t numBytes)
{
    if (fd < 0 || status->failed())
        return false;

    // With a bufferSize of 8 and 6 bytes held, 2 more just fit; 3 more flush the 6 and are then
    // buffered; 8 or more are written directly after the flush.
    if (buffered + numBytes <= bufferSize)
    {
        std::memcpy (buffer.get() + buffered, data, numBytes);
        buffered += numBytes;
        position += (juce::int64) numBytes;
        return true;
    }

    flush();
    bool ok = ! status->failed();
    if (ok && numBytes < bufferSize)
    {
        std::memcpy (buffer.get(), data, numBytes);
        buffered = numBytes;
    }
    else if (ok)
    {
        ok = writeOut (static_cast<const char*> (data), numBytes);
    }
    if (ok)
        position += (juce::int64) numBytes;
    return ok;
}
