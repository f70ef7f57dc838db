#pragma once

#include "sampler/fx/dsp/Oversampler.h"

#include <cstdint>

/**
    The bass enhancer's waveshaper: an asymmetric square-root curve set by drive and blend, run
    oversampled (x2 while twice the rate stays below 96 kHz) and followed by a one-pole DC blocker.
    Audio thread; allocates nothing.
*/
class AsymmetricSaturator
{
public:
    void setSampleRate (uint32_t rate) noexcept;
    /** Redesigns the curve unless both values equal the last ones. */
    void setParams (float blend, float drive) noexcept;
    float process (float x) noexcept;

    int getFactor() const noexcept  { return factor; }
    float getShapingCoefficient() const noexcept  { return pwrq; }
    /** Tiny filter states to 0 (once per block). */
    void sanitize() noexcept  { oversampler.sanitize(); }
    /** The filters and the previous samples to 0, as before any sample; the curve is kept. */
    void reset() noexcept
    {
        oversampler.reset();
        previousShaped = previousOutput = 0.0f;
    }

private:
    Oversampler oversampler;
    uint32_t sampleRate = 0;
    int factor = 1;
    float lastDrive = -1.0f, lastBlend = -1.0f;
    float rdrive = 0, rbdr = 0, kpa = 0, kpb = 0, kna = 0, knb = 0, ap = 0, an = 0, kc = 0, sq = 0, imr = 0,
          pwrq = 0, srct = 0;
    float previousShaped = 0.0f, previousOutput = 0.0f;
};
