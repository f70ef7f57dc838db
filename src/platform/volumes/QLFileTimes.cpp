/*
 * Reads a file's type, size and times through one function, look, which the creation time and the
 * pair of times also go through. It tries statx first, where the headers offer it, and falls back
 * to stat, which has no birth time to give.
 */
#include "platform/volumes/QLFileTimes.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace
{
std::int64_t millisecondsOf (std::int64_t seconds, std::int64_t nanoseconds)
{
    // 5 s and 7,900,000 ns give 5007: the part below a millisecond is cut off, not rounded.
    return seconds * 1000 + nanoseconds / 1000000;
}
}

std::int64_t QLFileTimes::modificationTimeMs (const std::string& path)
{
    struct stat info {};
    if (stat (path.c_str(), &info) != 0)
        return 0;
    return millisecondsOf (info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
}

std::int64_t QLFileTimes::creationTimeMs (const std::string& path)
{
    Look times;
    // The result can be ignored because look clears its output first, so a failure leaves 0.
    look (path, times);
    return times.creationMs;
}

bool QLFileTimes::bothTimesMs (const std::string& path, std::int64_t& creationMs, std::int64_t& modificationMs)
{
    Look times;
    const bool looked = look (path, times);
    creationMs = times.creationMs;
    modificationMs = times.modificationMs;
    return looked;
}

bool QLFileTimes::look (const std::string& path, Look& look)
{
    look = {};
#ifdef STATX_BTIME
    struct statx info {};
    constexpr unsigned wanted = STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_BTIME;
    // A successful statx may still leave fields unfilled, so the mask is checked for the three
    // that are required; a missing birth time alone does not send the call on to stat.
    if (statx (AT_FDCWD, path.c_str(), 0, wanted, &info) == 0
         && (info.stx_mask & (STATX_TYPE | STATX_SIZE | STATX_MTIME)) == (STATX_TYPE | STATX_SIZE | STATX_MTIME))
    {
        look.isDirectory = S_ISDIR (info.stx_mode);
        look.size = (std::int64_t) info.stx_size;
        look.modificationMs = millisecondsOf (info.stx_mtime.tv_sec, info.stx_mtime.tv_nsec);
        look.creationMs = (info.stx_mask & STATX_BTIME) != 0
                        ? millisecondsOf (info.stx_btime.tv_sec, info.stx_btime.tv_nsec)
                        : look.modificationMs;
        return true;
    }
#endif
    struct stat old {};
    if (stat (path.c_str(), &old) != 0)
        return false;
    look.isDirectory = S_ISDIR (old.st_mode);
    look.size = (std::int64_t) old.st_size;
    look.modificationMs = look.creationMs = millisecondsOf (old.st_mtim.tv_sec, old.st_mtim.tv_nsec);
    return true;
}
