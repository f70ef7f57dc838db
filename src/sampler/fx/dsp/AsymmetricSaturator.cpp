/*
 * Shapes each sample with separate square-root curves for its positive and negative halves, at the
 * oversampled rate, then removes DC. setSampleRate has to come before setParams, which derives the
 * DC blocker's coefficient from the rate.
 */
#include "sampler/fx/dsp/AsymmetricSaturator.h"

#include <cmath>

namespace
{
// Takes the magnitude, so a negative radicand gives a root instead of NaN.
float rootOf (float v) noexcept  { return std::abs (v) > 1.0e-8f ? std::sqrt (std::abs (v)) : 0.0f; }
float keep (float v) noexcept    { return std::abs (v) > 1.0e-8f ? v : 0.0f; }
}

void AsymmetricSaturator::setSampleRate (uint32_t rate) noexcept
{
    sampleRate = rate;
    // 48000 Hz gives 96000 and still runs at x2; 88200 Hz runs at x1.
    factor = 2u * rate < 96002u ? 2 : 1;
    oversampler.setParams (rate, factor, 2);
}

void AsymmetricSaturator::setParams (float blend, float drive) noexcept
{
    if (blend == lastBlend && drive == lastDrive)
        return;

    rdrive = 12.0f / drive;
    rbdr = rdrive / (10.5f - blend) * 780.0f / 33.0f;
    kpa = rootOf (2.0f * rdrive * rdrive - 1.0f) + 1.0f;
    // Cancels the root of ap, so silence maps to 0: drive 6 gives rdrive 2, a root of about 0.823
    // and kpb of about -0.823.
    kpb = (2.0f - kpa) / 2.0f;
    ap = (rdrive * rdrive - kpa + 1.0f) / 2.0f;
    kc = kpa / rootOf (2.0f * rootOf (2.0f * rdrive * rdrive - 1.0f) - 2.0f * rdrive * rdrive);
    srct = (0.1f * (float) sampleRate) / (0.1f * (float) sampleRate + 1.0f);
    sq = kc * kc + 1.0f;
    knb = -rbdr / rootOf (sq);
    kna = 2.0f * kc * rbdr / rootOf (sq);
    an = rbdr * rbdr / sq;
    imr = 2.0f * knb + rootOf (2.0f * kna + 4.0f * an - 1.0f);
    pwrq = 2.0f / (imr + 1.0f);
    lastDrive = drive;
    lastBlend = blend;
}

float AsymmetricSaturator::process (float x) noexcept
{
    double* sub = oversampler.upsample (x);
    for (int i = 0; i < factor; ++i)
    {
        const float s = (float) sub[i];
        const float m = s >= 0.0f ? pwrq * (rootOf (ap + s * (kpa - s)) + kpb)
                                  : -pwrq * (rootOf (an - s * (kna + s)) + knb);
        const float o = srct * (m - previousShaped + previousOutput);
        previousShaped = keep (m);
        previousOutput = keep (o);
        sub[i] = o;
    }
    return (float) oversampler.downsample (sub);
}
