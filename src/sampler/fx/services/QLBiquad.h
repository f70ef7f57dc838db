#pragma once

/**
    One second-order section of the effect units: direct form II over doubles, coefficients b0,
    b1, b2, a1, a2 (a0 normalised to 1) from the RBJ cookbook with w = 2 pi f / fs and
    alpha = sin w / (2Q). State values below 2^-24 are flushed to 0 so that a decaying tail never
    turns into denormals. Audio thread; allocates nothing.
*/
class QLBiquad
{
public:
    /** A high-pass at frequency (Hz) with Q, scaled by gain. */
    void setHighPass (double frequency, double q, double sampleRate, double gain = 1.0) noexcept;
    /** A low-pass at frequency (Hz) with Q, scaled by gain. */
    void setLowPass (double frequency, double q, double sampleRate, double gain = 1.0) noexcept;

    float process (float x) noexcept
    {
        const double w = (double) x - a1 * z1 - a2 * z2;
        const double y = b0 * w + b1 * z1 + b2 * z2;
        z2 = flush (z1);
        z1 = flush (w);
        return (float) y;
    }

    void processBlock (float* samples, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
            samples[i] = process (samples[i]);
    }

    void reset() noexcept  { z1 = z2 = 0.0; }

    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double z1 = 0.0, z2 = 0.0;

private:
    static double flush (double v) noexcept
    {
        constexpr double tiny = 1.0 / 16777216.0;   // 2^-24
        return (v < tiny && v > -tiny) ? 0.0 : v;
    }
};
