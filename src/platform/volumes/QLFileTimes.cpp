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

bool QLFileTimes::bothTimesMs (const std::string& path, std::int64_t& creationMs, std::int64_t& modificationMs)
{
    creationMs = modificationMs = 0;
#ifdef STATX_BTIME
    struct statx times {};
    if (statx (AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME, &times) == 0 && (times.stx_mask & STATX_MTIME) != 0)
    {
        modificationMs = (std::int64_t) times.stx_mtime.tv_sec * 1000 + times.stx_mtime.tv_nsec / 1000000;
        creationMs = (times.stx_mask & STATX_BTIME) != 0
                   ? (std::int64_t) times.stx_btime.tv_sec * 1000 + times.stx_btime.tv_nsec / 1000000
                   : modificationMs;
        return true;
    }
#endif
    struct stat info {};
    if (stat (path.c_str(), &info) != 0)
        return false;
    modificationMs = creationMs = (std::int64_t) info.st_mtim.tv_sec * 1000 + info.st_mtim.tv_nsec / 1000000;
    return true;
}
