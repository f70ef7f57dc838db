#pragma once

#include "sampler/engine/effectbase/QLSamplerProcessor.h"

/**
    "Filter One": a trapezoidal state-variable filter with three styles (0 saturating two-pole
    multimode, 1 four-pole with the saturator between its stages, 2 shelf or bell equaliser), a
    low-band-high blend and a drive before the filter. The mix coefficients and the drive glide
    across each block. It switches itself: while off the block passes untouched. Up to 8 channels
    are filtered; further channels pass.
    Parameters: 0 on, 1 style, 2 blend, 3 shelf kind, 4 cutoff (Hz), 5 resonance (Q), 6 gain,
    7 drive (dB), 8 spare.
*/
class QLSVF : public QLSamplerProcessor
{
public:
    enum
    {
        onIndex = 0, styleIndex, blendIndex, shelfIndex, cutoffIndex, resonanceIndex, gainIndex, driveIndex,
        numSVFParameters = 9
    };
    static constexpr int maxChannels = 8;

    QLSVF();

    void prepare (double, int) override {}
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, void* playContext) override;
    void reset() override;

    /** The saturator between drive and filter: close to tanh (sat (1) = 0.7618), tending to about
        1.008 for large inputs. */
    static float saturate (float x) noexcept;

private:
    struct Stage
    {
        double ic1 = 0.0, ic2 = 0.0;
    };

    struct Channel
    {
        double a1 = 0.0, a2 = 0.0, a3 = 0.0;
        double m[3] {}, target[3] {};
        double drive = 1.0, targetDrive = 1.0;
        Stage first, second;
        int style = 3, kind = 3;
    };

    void computeTargets (Channel&, int style, double fc, double q) const noexcept;
    void processChannel (Channel&, float* samples, int n, int style) noexcept;

    Channel channels[maxChannels];
};
