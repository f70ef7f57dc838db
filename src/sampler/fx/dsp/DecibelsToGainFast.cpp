#include "sampler/fx/dsp/DecibelsToGainFast.h"

#include <algorithm>
#include <cmath>

namespace
{
struct DecibelTable
{
    static constexpr int size = 2048;
    float entries[size];

    DecibelTable() noexcept
    {
        for (int i = 0; i < size; ++i)
            entries[i] = (float) std::pow (10.0, (120.0 * i / 2046.0 - 60.0) / 20.0);
    }
};

const DecibelTable qlDecibelTable;
}

float decibelsToGainFast (float decibels) noexcept
{
    float t = (decibels + 60.0f) / 120.0f;
    t = t > 0.0f ? std::min (t, 1.0f) : 0.0f;   // a NaN reads as the bottom of the range
    const float v = t * 2046.0f;
    const int k = (int) v;
    const float* e = qlDecibelTable.entries;
    return e[k] + (v - (float) k) * (e[k + 1] - e[k]);
}
