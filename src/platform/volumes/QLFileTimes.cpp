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

bool QLFileTimes::look (const std::string& path, Look& look)
{
    look = {};
#ifdef STATX_BTIME
    struct statx info {};
    constexpr unsigned wanted = STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_BTIME;
    if (statx (AT_FDCWD, path.c_str(), 0, wanted, &info) == 0
         && (info.stx_mask & (STATX_TYPE | STATX_SIZE | STATX_MTIME)) == (STATX_TYPE | STATX_SIZE | STATX_MTIME))
    {
        look.isDirectory = S_ISDIR (info.stx_mode);
        look.size = (std::int64_t) info.stx_size;
        look.modificationMs = (std::int64_t) info.stx_mtime.tv_sec * 1000 + info.stx_mtime.tv_nsec / 1000000;
        look.creationMs = (info.stx_mask & STATX_BTIME) != 0
                        ? (std::int64_t) info.stx_btime.tv_sec * 1000 + info.stx_btime.tv_nsec / 1000000
                        : look.modificationMs;
        return true;
    }
#endif
    struct stat old {};
    if (stat (path.c_str(), &old) != 0)
        return false;
    look.isDirectory = S_ISDIR (old.st_mode);
    look.size = (std::int64_t) old.st_size;
    look.modificationMs = look.creationMs = (std::int64_t) old.st_mtim.tv_sec * 1000 + old.st_mtim.tv_nsec / 1000000;
    return true;
}
