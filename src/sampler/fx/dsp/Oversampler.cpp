#include "sampler/fx/dsp/Oversampler.h"

#include <algorithm>

void Oversampler::setParams (uint32_t rate, int newFactor, int) noexcept
{
    sampleRate = rate;
    factor = newFactor < 2 ? 1 : std::min (newFactor, maxFactor);
    filterCount = 2;

    up[0].setLowPass (std::max ((double) rate * 0.5, 25000.0), 0.8, (double) rate * factor, 1.0);
    up[1].copyCoefficients (up[0]);
    down[1].copyCoefficients (up[0]);
    down[0].copyCoefficients (BiquadSection());
}

double* Oversampler::upsample (double x) noexcept
{
    if (factor == 1)
    {
        work[0] = x;
        return work;
    }

    for (int i = 0; i < factor; ++i)
    {
        double y = x;
        for (int f = 0; f < filterCount; ++f)
            y = up[f].process (x);
        work[i] = y;
    }
    return work;
}

double Oversampler::downsample (double* subSamples) noexcept
{
    if (factor == 1)
        return subSamples[0];

    for (int i = 0; i < factor; ++i)
        subSamples[i] = down[1].process (down[0].process (subSamples[i]));
    return subSamples[0];
}

void Oversampler::reset() noexcept
{
    for (auto* sections : { up, down })
        for (int f = 0; f < 8; ++f)
            sections[f].reset();
}

void Oversampler::sanitize() noexcept
{
    for (int f = 0; f < filterCount; ++f)
    {
        up[f].sanitize();
        down[f].sanitize();
    }
}
