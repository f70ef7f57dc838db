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
