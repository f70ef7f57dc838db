#pragma once

#include <cmath>

/** The sampler's output gain for a level control value: 10 ^ ((20 ln x + 6) * 0.05) for x above 0,
    0 otherwise. The logarithm is the natural one, so this is 10^0.3 * x^(ln 10): unity at
    x = e^-0.3 = 0.740818 and about +6 dB at 1. */
inline float samplerGainCurve (float x)
{
    return x > 0.0f ? (float) std::pow (10.0, (20.0 * std::log ((double) x) + 6.0) * 0.05) : 0.0f;
}

/** The level control value that samplerGainCurve maps onto the gain y: e ^ ((20 log10 y - 6) * 0.05)
    for y above 0, 0 otherwise. samplerGainCurveInverse (1) = 0.740818, the master fader's default. */
inline float samplerGainCurveInverse (float y)
{
    return y > 0.0f ? (float) std::exp ((20.0 * std::log10 ((double) y) - 6.0) * 0.05) : 0.0f;
}
