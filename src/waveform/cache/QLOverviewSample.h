#pragma once

#include <cmath>
#include <cstdint>

/** One value of an overview pair: a sample (nominally -1..1) times 127 in single precision,
    rounded to nearest with halves to the even integer, and clamped to the signed byte range, so
    1.0 gives 127 but -1.5 gives -128. */
struct QLOverviewSample
{
    static std::int8_t toByte (float sample) noexcept
    {
        if (std::isnan (sample))
            return 0;
        // nearbyint follows the default rounding mode, round-half-to-even.
        const float scaled = std::nearbyint (sample * 127.0f);
        if (scaled >= 127.0f)  return 127;
        if (scaled <= -128.0f) return -128;
        return (std::int8_t) scaled;
    }
};
