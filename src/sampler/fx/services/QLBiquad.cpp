/*
 * Computes filter coefficients and leaves the state z1 and z2 alone, so retuning does not clear a
 * running filter. Both q and sampleRate must be nonzero, as they are divisors.
 */
#include "sampler/fx/services/QLBiquad.h"

#include <cmath>

namespace
{
constexpr double qlTwoPi = 6.283185307179586476925286766559;
}

void QLBiquad::setHighPass (double frequency, double q, double sampleRate, double gain) noexcept
{
    const double w = qlTwoPi * frequency / sampleRate;
    const double cw = std::cos (w), alpha = std::sin (w) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    // Gain enters only the b terms, so it scales the output without altering the feedback.
    b0 = gain * (1.0 + cw) / 2.0 / a0;
    b1 = gain * -(1.0 + cw) / a0;
    b2 = b0;
    a1 = -2.0 * cw / a0;
    a2 = (1.0 - alpha) / a0;
}

void QLBiquad::setLowPass (double frequency, double q, double sampleRate, double gain) noexcept
{
    const double w = qlTwoPi * frequency / sampleRate;
    const double cw = std::cos (w), alpha = std::sin (w) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    b0 = gain * (1.0 - cw) / 2.0 / a0;
    b1 = gain * (1.0 - cw) / a0;
    b2 = b0;
    a1 = -2.0 * cw / a0;
    a2 = (1.0 - alpha) / a0;
}
