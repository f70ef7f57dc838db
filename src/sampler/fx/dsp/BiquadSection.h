#pragma once

/**
    One second-order section in direct form II over doubles: feed-forward a0, a1, a2, feedback
    b1, b2 (denominator 1 + b1 z^-1 + b2 z^-2), states w1, w2, with the cookbook low-pass and
    high-pass designs. States and inputs below 2^-24 count as 0, so a decaying tail ends in exact
    zeros and never in denormals. A new section is the identity. Audio thread; allocates nothing.
*/
class BiquadSection
{
public:
    /** Low-pass at frequency (Hz) with quality q, scaled by gain; the states are kept. */
    void setLowPass (double frequency, double q, double sampleRate, double gain = 1.0) noexcept;
    /** High-pass at frequency (Hz) with quality q, scaled by gain; the states are kept. */
    void setHighPass (double frequency, double q, double sampleRate, double gain = 1.0) noexcept;
    /** The other section's coefficients, not its states. */
    void copyCoefficients (const BiquadSection& other) noexcept;

    double process (double x) noexcept
    {
        w1 = flush (w1);
        w2 = flush (w2);
        x = flush (x);
        const double t = x - b1 * w1 - b2 * w2;
        const double y = a0 * t + a1 * w1 + a2 * w2;
        w2 = w1;
        w1 = t;
        return y;
    }

    float process (float x) noexcept  { return (float) process ((double) x); }

    void processBlock (float* samples, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
            samples[i] = process (samples[i]);
    }

    /** States below 2^-24 become 0 (once per block). */
    void sanitize() noexcept  { w1 = flush (w1); w2 = flush (w2); }
    void reset() noexcept     { w1 = w2 = 0.0; }

    double a0 = 1.0, a1 = 0.0, a2 = 0.0, b1 = 0.0, b2 = 0.0;
    double w1 = 0.0, w2 = 0.0;

private:
    static double flush (double v) noexcept
    {
        constexpr double tiny = 1.0 / 16777216.0;   // 2^-24
        return (v < tiny && v > -tiny) ? 0.0 : v;
    }
};
