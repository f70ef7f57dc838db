/*
 * Multiplies the level and the clip value by a per-sample factor raised to the number of samples,
 * so one decay call for a block matches many shorter ones apart from rounding and the flush to
 * zero.
 */
#include "sampler/panels/ballistics/QLVUMeter.h"

#include <cmath>

namespace
{
float flushTiny (float v) noexcept
{
    constexpr float tiny = 1.0f / 16777216.0f;   // 2^-24
    return (std::abs (v) < tiny || std::fpclassify (v) == FP_SUBNORMAL) ? 0.0f : v;
}
}

VUMeterBallistics::VUMeterBallistics() noexcept
{
    reset();
}

void VUMeterBallistics::reset() noexcept
{
    clip = 0.0f;
    level = reversed ? 1.0f : 0.0f;
}

void VUMeterBallistics::setReversed (bool shouldBeReversed) noexcept
{
    reversed = shouldBeReversed;
    // reset reads the direction, so it has to follow the assignment.
    reset();
}

void VUMeterBallistics::setFalloff (double seconds, double sampleRate) noexcept
{
    const double time = seconds > 0.0 ? seconds : 0.3;
    const double samples = time * sampleRate;
    // For 0.3 s at 48000 Hz that is 14400 samples, after which a level of 1 has fallen to 0.1. A
    // sample rate of 0 gives the factor 0.
    falloff = samples > 0.0 ? (float) std::pow (0.1, 1.0 / samples) : 0.0f;
    clipFalloff = 0.5f;
}

void VUMeterBallistics::decay (unsigned int samples) noexcept
{
    const double factor = std::pow ((double) falloff, (double) samples);
    if (reversed)
        level = factor > 0.0 ? (float) ((double) level / factor) : level;   // climbs past 1; the update takes the minimum
    else
        level = (float) ((double) level * factor);
    // With the factor 0.5 a clip of 1 is exactly 2^-24 after 24 samples and becomes 0 at the 25th.
    clip = (float) ((double) clip * std::pow ((double) clipFalloff, (double) samples));
    level = flushTiny (level);
    clip = flushTiny (clip);
}
