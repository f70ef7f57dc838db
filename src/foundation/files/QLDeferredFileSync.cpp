#include "foundation/files/QLDeferredFileSync.h"

#include <fcntl.h>
#include <unistd.h>

namespace
{
thread_local int qlDeferredSyncDepth = 0;
}

QLDeferredFileSync::QLDeferredFileSync() noexcept   { ++qlDeferredSyncDepth; }
QLDeferredFileSync::~QLDeferredFileSync() noexcept  { --qlDeferredSyncDepth; }

bool QLDeferredFileSync::isActiveOnThisThread() noexcept
{
    return qlDeferredSyncDepth > 0;
}

bool QLDeferredFileSync::syncFile (const juce::String& path)
{
    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fdatasync (fd) == 0;
    ::close (fd);
    return synced;
}

bool QLDeferredFileSync::startWriting (const juce::String& path)
{
    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
   #if JUCE_LINUX
    const bool started = ::sync_file_range (fd, 0, 0, SYNC_FILE_RANGE_WRITE) == 0;
   #else
    const bool started = true;   // the system writes it in its own time
   #endif
    ::close (fd);
    return started;
}
