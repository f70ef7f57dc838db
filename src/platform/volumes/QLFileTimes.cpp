#include "platform/volumes/QLFileTimes.h"

#include <fcntl.h>
#include <sys/stat.h>

std::int64_t QLFileTimes::modificationTimeMs (const std::string& path)
{
    struct stat info {};
    if (stat (path.c_str(), &info) != 0)
        return 0;
    return (std::int64_t) info.st_mtim.tv_sec * 1000 + info.st_mtim.tv_nsec / 1000000;
}

std::int64_t QLFileTimes::creationTimeMs (const std::string& path)
{
#ifdef STATX_BTIME
    struct statx info {};
    if (statx (AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME, &info) == 0)
    {
        if ((info.stx_mask & STATX_BTIME) != 0)
            return (std::int64_t) info.stx_btime.tv_sec * 1000 + info.stx_btime.tv_nsec / 1000000;
        if ((info.stx_mask & STATX_MTIME) != 0)
            return (std::int64_t) info.stx_mtime.tv_sec * 1000 + info.stx_mtime.tv_nsec / 1000000;
    }
#endif
    return modificationTimeMs (path);
}
