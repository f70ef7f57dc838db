/*
 * Reads go through pread at a position kept in the object, so setPosition() only changes a number
 * and makes no system call. An opened stream can also be passed on through a slot that each thread
 * has for itself: HandOver fills it, takeHandedOver() empties it for the matching file.
 */
#include "platform/files/QLFileReadStream.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace
{
juce::Result resultOfErrno (int error)
{
    return juce::Result::fail (juce::String::fromUTF8 (std::strerror (error)));
}
}

QLFileReadStream::QLFileReadStream (const juce::File& f) : file (f)
{
    const auto path = file.getFullPathName();
    do
        handle = path.isEmpty() ? -1 : ::open (path.toRawUTF8(), O_RDONLY | O_CLOEXEC);
    while (handle < 0 && errno == EINTR);
    // An empty path never reaches open, so errno would be stale and ENOENT stands in.
    if (handle < 0)
        status = resultOfErrno (path.isEmpty() ? ENOENT : errno);
}

QLFileReadStream::~QLFileReadStream()
{
    if (handle >= 0)
        ::close (handle);
}

juce::int64 QLFileReadStream::getTotalLength()
{
    struct stat info {};
    if (handle < 0 || ::fstat (handle, &info) != 0)
        return 0;
    return (juce::int64) info.st_size;
}

bool QLFileReadStream::isExhausted()
{
    // A stream that failed to open has length 0 and is therefore exhausted at once.
    return position >= getTotalLength();
}

int QLFileReadStream::read (void* destination, int maxBytes)
{
    if (handle < 0 || destination == nullptr || maxBytes <= 0)
        return 0;

    ssize_t got = -1;
    do
        got = ::pread (handle, destination, (size_t) maxBytes, (off_t) position);
    while (got < 0 && errno == EINTR);

    if (got < 0)
    {
        status = resultOfErrno (errno);
        return 0;
    }
    position += (juce::int64) got;
    return (int) got;
}

bool QLFileReadStream::setPosition (juce::int64 newPosition)
{
    if (handle < 0 || newPosition < 0)
        return false;
    position = newPosition;
    return true;
}

namespace
{
thread_local std::shared_ptr<QLFileReadStream> handedOver;
}

QLFileReadStream::HandOver::HandOver (std::shared_ptr<QLFileReadStream> opened)
{
    handedOver = std::move (opened);
}

QLFileReadStream::HandOver::~HandOver()
{
    // Drops a stream that nobody took, which would otherwise stay open in the thread's slot.
    handedOver.reset();
}

std::shared_ptr<QLFileReadStream> QLFileReadStream::takeHandedOver (const juce::File& file)
{
    // A request for another file leaves the slot as it is.
    if (handedOver == nullptr || handedOver->getFile() != file)
        return nullptr;
    return std::exchange (handedOver, nullptr);
}
