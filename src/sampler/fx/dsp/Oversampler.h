#pragma once

#include "sampler/fx/dsp/BiquadSection.h"

#include <cstdint>

/**
    Integer-factor oversampling (1 to 16) over biquad sections: each sub-sample is the input fed
    again through the two up filters (low-pass at max (rate / 2, 25 kHz) on the raised rate), and
    the way down runs every sub-sample through one low-pass section and an identity section. With
    factor 1 the input passes untouched. Audio thread; allocates nothing.
*/
class Oversampler
{
public:
    static constexpr int maxFactor = 16;

    void setParams (uint32_t sampleRate, int factor, int filterCount) noexcept;

    /** The factor sub-samples of x (x alone at factor 1). */
    double* upsample (double x) noexcept;
    /** The sub-samples back to one sample. */
    double downsample (double* subSamples) noexcept;

    int getFactor() const noexcept  { return factor; }
    uint32_t getSampleRate() const noexcept  { return sampleRate; }
    const BiquadSection& getUpFilter (int i) const noexcept  { return up[i]; }
    const BiquadSection& getDownFilter (int i) const noexcept  { return down[i]; }
    /** Every section's tiny states to 0 (once per block). */
    void sanitize() noexcept;
    /** Every section's states to 0: the filters as before any sample. */
    void reset() noexcept;

private:
    uint32_t sampleRate = 0;
    int factor = 1, filterCount = 2;
    BiquadSection up[8], down[8];
    double work[maxFactor] = {};
};
