/*
 * Runs each channel through a drive, a saturator and one or two state-variable stages. For every
 * block, process limits the parameters, computeTargets turns them into filter coefficients and mix
 * targets, and processChannel glides from the previous mix and drive to the new ones while
 * filtering. Each channel carries its integrator states and last mix from block to block, so the
 * order is fixed: targets first, then the restart check, then the samples.
 */
#include "sampler/fx/filters/QLSVF.h"

#include "sampler/fx/dsp/DecibelsToGainFast.h"
#include "sampler/fx/dsp/FxParameterValues.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace
{
constexpr double qlPi = 3.14159265358979323846;

double clamp01 (double v) noexcept  { return std::clamp (v, 0.0, 1.0); }

/** One trapezoidal two-pole stage; returns the mixed output. */
inline double runStage (double s, double& ic1, double& ic2, double a1, double a2, double a3, const double* m) noexcept
{
    // ic1 and ic2 are the integrators' memories. Both outputs are solved from the old values
    // before either is updated; the mix then weighs input, band and low.
    const double d = s - ic2;
    const double band = a1 * ic1 + a2 * d;
    const double low = ic2 + a2 * ic1 + a3 * d;
    ic1 = 2.0 * band - ic1;
    ic2 = 2.0 * low - ic2;
    return m[0] * s + m[1] * band + m[2] * low;
}
}

QLSVF::QLSVF() : QLSamplerProcessor (numSVFParameters)
{
    parameters[onIndex] = 1.0f;
    parameters[styleIndex] = 0.0f;
    parameters[blendIndex] = 0.0f;
    parameters[shelfIndex] = 0.0f;
    parameters[cutoffIndex] = 20000.0f;
    parameters[resonanceIndex] = 0.5f;
    parameters[gainIndex] = 1.0f;
    parameters[driveIndex] = 0.0f;
    parameters[8] = 0.0f;
}

float QLSVF::saturate (float xf) noexcept
{
    // The divisor is at least 2.445, so silence divides cleanly to 0.
    const double x = xf, ax = std::abs (x);
    return (float) (x * (2.45550750702956 * (1.0 + ax) + x * x * (0.893229853513558 + 0.821226666969744 * ax))
                    / (std::abs (x * (1.0 + 0.814642734961073 * ax)) * (x * x + 2.44506634652299) + 2.44506634652299));
}

void QLSVF::reset()
{
    for (auto& c : channels)
    {
        c.first = {};
        c.second = {};
    }
}

void QLSVF::computeTargets (Channel& ch, int style, double fc, double q) const noexcept
{
    const double sr = sampleRate;
    double g = std::tan (qlPi * std::min (0.5, fc / sr));
    double k = 1.0;

    if (style == 2)
    {
        const double gainValue = finiteOr (parameters[gainIndex], 1.0f);
        jassert (gainValue >= 0.0 && fc > 0.0);
        // A gain of 0 counts as 2^-24 (-144 dB): the shelves' corner scaling divides by sqrt (A).
        const double a = std::sqrt (std::max (1.0 / 16777216.0, gainValue));
        const int kind = (int) finiteOr (parameters[shelfIndex], 0.0f);
        auto* m = ch.target;
        // a is the square root of the gain, so a * a restores it. For kind 0 with gain 4, a = 2
        // and the mix is 1, 1, 3, which passes the lowest frequencies at 1 + 3 = 4.
        switch (kind)
        {
            case 0:  g /= std::sqrt (a); m[0] = 1.0; m[1] = a - 1.0; m[2] = a * a - 1.0; break;
            case 1:  k = a > 0.0 ? 1.0 / a : 1.0; m[0] = 1.0; m[1] = (a * a - 1.0) * k; m[2] = 0.0; break;
            case 2:  g *= std::sqrt (a); m[0] = a * a; m[1] = (1.0 - a) * a; m[2] = 1.0 - a * a; break;
            default: m[0] = m[1] = m[2] = 0.0; break;
        }
        // The -1 set below matches no style, so the check in process clears the states and skips
        // the glide.
        if (kind != ch.kind)
        {
            ch.kind = kind;
            ch.style = -1;   // a new kind starts like a new style
        }
    }
    else
    {
        // Two stages in series multiply their resonance: Q 4 becomes 2 per stage, and 2 * 2 = 4.
        if (style == 1)
            q = std::sqrt (q);
        k = 1.0 / q;
        const double f = finiteOr (parameters[blendIndex], 0.0f);
        const double lp = clamp01 (1.0 - f), bp = clamp01 (1.0 - std::abs (f - 1.0)), hp = clamp01 (f - 1.0);
        // The high output is input - k * band - low, hence the subtractions. The square roots keep
        // the squared weights summing to 1: a blend of 0.5 takes low and band at 0.707 each.
        ch.target[0] = std::sqrt (hp);
        ch.target[1] = std::sqrt (bp) - std::sqrt (hp) * k;
        ch.target[2] = std::sqrt (lp) - std::sqrt (hp);
    }

    // An infinite g would make a2 NaN, which would then stay in the integrators.
    if (! std::isfinite (g))
        g = 0.0;
    ch.a1 = 1.0 / (1.0 + g * (g + k));
    ch.a2 = g * ch.a1;
    ch.a3 = g * g * ch.a1;
}

void QLSVF::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&, void*)
{
    if (parameters[onIndex] < 0.5f || sampleRate <= 0.0)
        return;

    const int n = buffer.getNumSamples();
    jassert (n == blockSize);
    if (n <= 0)
        return;

    const int style = (int) juce::jlimit (0.0f, 2.0f, finiteOr (parameters[styleIndex], 0.0f));
    const double fc = juce::jlimit (1.0, sampleRate, (double) finiteOr (parameters[cutoffIndex], 20000.0f));
    const double q = juce::jlimit (0.1, 16.0, (double) finiteOr (parameters[resonanceIndex], 0.5f));
    const double drive = decibelsToGainFast (finiteOr (parameters[driveIndex], 0.0f));

    const int count = std::min (buffer.getNumChannels(), maxChannels);
    for (int c = 0; c < count; ++c)
    {
        auto& ch = channels[c];
        ch.targetDrive = drive;
        computeTargets (ch, style, fc, q);
        // A fresh channel has style 3, which process never asks for, so its first block starts at
        // the targets instead of gliding from zero.
        if (ch.style != style)
        {
            ch.first = {};
            ch.second = {};
            std::copy (ch.target, ch.target + 3, ch.m);
            ch.drive = ch.targetDrive;
            ch.style = style;
        }
        processChannel (ch, buffer.getWritePointer (c), n, style);
    }
}

void QLSVF::processChannel (Channel& ch, float* samples, int n, int style) noexcept
{
    // process has already returned for an empty block, so n is at least 1.
    const double steps[3] = { (ch.target[0] - ch.m[0]) / n, (ch.target[1] - ch.m[1]) / n, (ch.target[2] - ch.m[2]) / n };
    const double driveStep = (ch.targetDrive - ch.drive) / n;

    for (int i = 0; i < n; ++i)
    {
        for (int j = 0; j < 3; ++j)
            ch.m[j] += steps[j];
        ch.drive += driveStep;

        if (style == 1)
        {
            const double y = runStage (samples[i] * ch.drive, ch.first.ic1, ch.first.ic2, ch.a1, ch.a2, ch.a3, ch.m);
            const double z = saturate ((float) y);
            samples[i] = (float) runStage (z, ch.second.ic1, ch.second.ic2, ch.a1, ch.a2, ch.a3, ch.m);
        }
        else
        {
            const double x = saturate ((float) (samples[i] * ch.drive));
            samples[i] = (float) runStage (x, ch.first.ic1, ch.first.ic2, ch.a1, ch.a2, ch.a3, ch.m);
        }
    }

    // Setting the exact targets keeps rounding in the n additions from building up over blocks.
    std::copy (ch.target, ch.target + 3, ch.m);
    ch.drive = ch.targetDrive;

    for (double* state : { &ch.first.ic1, &ch.first.ic2, &ch.second.ic1, &ch.second.ic2 })
        if (std::abs (*state) < 1.0 / 16777216.0)   // 2^-24: a silent tail ends in zeros
            *state = 0.0;
}
