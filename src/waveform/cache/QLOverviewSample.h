#pragma once

#include <cmath>
#include <cstdint>

/** One value of an overview pair: a sample (nominally -1..1) times 127, rounded to nearest and
    clamped to the signed byte range, so 1.0 gives 127 but -1.5 gives -128. */
struct QLOverviewSample
{
    static std::int8_t toByte (float sample) noexcept
    {
        if (std::isnan (sample))
            return 0;
        const double scaled = std::round ((double) sample * 127.0);
        if (scaled >= 127.0)  return 127;
        if (scaled <= -128.0) return -128;
        return (std::int8_t) scaled;
    }
};
