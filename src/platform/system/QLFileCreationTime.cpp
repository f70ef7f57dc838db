/*
 * Asks statx for birth and status change time in one call, lets stx_mask decide which was filled
 * in, and converts it to milliseconds.
 */
#include "platform/system/QLFileCreationTime.h"

#include <fcntl.h>
#include <sys/stat.h>

juce::Time qlFileCreationTime (const juce::File& file)
{
    struct statx info {};
    if (::statx (AT_FDCWD, file.getFullPathName().toRawUTF8(), 0, STATX_BTIME | STATX_CTIME, &info) != 0)
        return {};

    const auto& stamp = (info.stx_mask & STATX_BTIME) != 0 ? info.stx_btime : info.stx_ctime;
    return juce::Time ((juce::int64) stamp.tv_sec * 1000 + stamp.tv_nsec / 1000000);
}
