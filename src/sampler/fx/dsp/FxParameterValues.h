#pragma once

#include <cmath>

/** A parameter value as the units' designs take it: a NaN or infinity reads as the fallback, so a
    bad value never leaves a NaN in a unit's state. */
inline float finiteOr (float value, float fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
}
