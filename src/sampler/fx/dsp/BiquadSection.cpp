/*
 * Computes low-pass and high-pass coefficients, already divided by the leading denominator term,
 * for the recursion in the header. Only coefficients are written here, so a running section can be
 * retuned without clearing its states.
 */
#include "sampler/fx/dsp/BiquadSection.h"

#include <cmath>

namespace
{
constexpr double qlTwoPi = 6.283185307179586476925286766559;
}

void BiquadSection::setLowPass (double frequency, double q, double sampleRate, double gain) noexcept
{
    const double w = qlTwoPi * frequency / sampleRate;
    const double alpha = std::sin (w) / (2.0 * q);
    const double k = 1.0 / (1.0 + alpha);
    b1 = -2.0 * std::cos (w) * k;
    b2 = (1.0 - alpha) * k;
    // At a quarter of the sample rate with q 0.5 this gives 0.25, 0.5, 0.25, which passes DC at
    // exactly gain.
    a0 = a2 = gain * k * (1.0 - std::cos (w)) / 2.0;
    a1 = 2.0 * a0;
}

void BiquadSection::setHighPass (double frequency, double q, double sampleRate, double gain) noexcept
{
    const double w = qlTwoPi * frequency / sampleRate;
    const double alpha = std::sin (w) / (2.0 * q);
    const double k = 1.0 / (1.0 + alpha);
    b1 = -2.0 * std::cos (w) * k;
    b2 = (1.0 - alpha) * k;
    a0 = a2 = gain * k * (1.0 + std::cos (w)) / 2.0;
    // The negative sign makes the three feed-forward terms sum to 0, which blocks DC.
    a1 = -2.0 * a0;
}

void BiquadSection::copyCoefficients (const BiquadSection& other) noexcept
{
    a0 = other.a0;
    a1 = other.a1;
    a2 = other.a2;
    b1 = other.b1;
    b2 = other.b2;
}
