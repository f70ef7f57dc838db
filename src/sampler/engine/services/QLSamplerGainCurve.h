#pragma once

#include <cmath>

/** The sampler's output gain for a level control value: 10 ^ ((20 ln x + 6) * 0.05) for x above 0,
    0 otherwise (so 1 gives about +6 dB). */
inline float samplerGainCurve (float x)
{
    return x > 0.0f ? (float) std::pow (10.0, (20.0 * std::log ((double) x) + 6.0) * 0.05) : 0.0f;
}
