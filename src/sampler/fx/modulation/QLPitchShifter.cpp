#include "sampler/fx/modulation/QLPitchShifter.h"

#include "sampler/fx/dsp/FxParameterValues.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float qlPitchDenormalOffset = 1.0e-20f;
}

QLPitchShifter::QLPitchShifter() : QLSamplerProcessor (numPitchParameters)
{
    parameters[onIndex] = 1.0f;
    parameters[pitchIndex] = -1200.0f;
    parameters[windowIndex] = 50.0f;
    parameters[overlapIndex] = 20.0f;
    parameters[filterIndex] = 1.0f;
    parameters[wetIndex] = 0.0f;
    parameters[dryIndex] = -120.0f;
}

void QLPitchShifter::initialise()
{
    const int rate = juce::jmax (1, (int) sampleRate);
    window = (float) rate;
    crossfade = 100.0f;
    writeIndex = 0;
    ratio = 1.0f;
    placeReadHead = true;

    // Same size: cleared in place, so switching on again (and the prepare of every restore)
    // costs no allocation, and nothing while the unit has not run since.
    const int n = rate + 1000;
    if ((int) delay.size() == 2 * n)
        delay.clear();
    else
        delay.allocate ((size_t) (2 * n));
    length = n;
    for (auto& f : filters)
        f = {};
}

void QLPitchShifter::prepare (double, int)
{
    initialise();
}

void QLPitchShifter::parametersChanged (int index)
{
    if (index == onIndex && parameters[onIndex] != 0.0f && sampleRate > 0.0)
        initialise();
}

void QLPitchShifter::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&, void*)
{
    processIfEnabled (buffer, ! (parameters[onIndex] >= 0.5f));
}

float QLPitchShifter::lowPass (FilterState& s, float x) noexcept
{
    const float y = a0 * x + a1 * s.x1 + a2 * s.x2 - b1 * s.y1 - b2 * s.y2 + qlPitchDenormalOffset;
    s.x2 = s.x1;
    s.x1 = x;
    s.y2 = s.y1;
    s.y1 = y;
    return y;
}

void QLPitchShifter::processUnit (juce::AudioBuffer<float>& buffer)
{
    if (buffer.getNumChannels() < 2)
    {
        jassertfalse;   // a stereo unit
        return;
    }
    if (delay.empty() || sampleRate <= 0.0)
        return;

    const double sr = sampleRate;

    // The window: at least two samples (a window of 0 would leave the write head nowhere to go
    // and the crossfade weight dividing by zero), at most one second.
    const double windowMs = std::min (1000.0, (double) finiteOr (parameters[windowIndex], 50.0f));
    const int wl = juce::jlimit (2, length, (int) (windowMs * 0.001 * sr));
    if (wl != (int) window || placeReadHead)
    {
        window = (float) wl;
        // A shorter window keeps the write head inside it; the contents stay.
        writeIndex = writeIndex % wl;
        readPosition = (float) (writeIndex + wl / 2);
        if (readPosition >= window)
            readPosition -= window;
        placeReadHead = false;
    }

    const double overlapMs = (double) finiteOr (parameters[overlapIndex], 20.0f);
    crossfade = (float) juce::jmax (1, std::min ((int) juce::jlimit (0.0, 1.0e6, overlapMs * 0.001 * sr), wl / 2));

    const float cents = juce::jlimit (-4800.0f, 4800.0f, finiteOr (parameters[pitchIndex], 0.0f));
    const float r = std::pow (2.0f, cents / 1200.0f);
    if (r != ratio)
    {
        ratio = r;
        const double f = r > 1.0f ? 1.0 / r : (double) r;
        const double h = 1.0 / std::tan (std::max (0.1 / sr, f) * juce::MathConstants<double>::pi / 2.0);
        const double l = 1.0 / (1.0 + h + h * h);
        a0 = a2 = (float) l;
        a1 = (float) (2.0 * l);
        b1 = (float) (2.0 * (1.0 - h * h) * l);
        b2 = (float) ((1.0 - h + h * h) * l);
    }

    const float wet = std::pow (2.0f, juce::jlimit (-200.0f, 24.0f, finiteOr (parameters[wetIndex], 0.0f)) / 6.0f);
    const float dry = std::pow (2.0f, juce::jlimit (-200.0f, 24.0f, finiteOr (parameters[dryIndex], -120.0f)) / 6.0f);
    const bool filterOn = parameters[filterIndex] > 0.5f;
    const bool filterIn = filterOn && r > 1.0f, filterOut = filterOn && r < 1.0f;

    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);
    delay.markWritten();
    float* bufL = delay.data();
    float* bufR = delay.data() + length;
    const float w = window, p = crossfade;
    const int wi = (int) window;
    const int n = buffer.getNumSamples();

    for (int s = 0; s < n; ++s)
    {
        const float xL = left[s], xR = right[s];

        // The main head, linearly interpolated.
        const int i = (int) readPosition;
        const float frac = readPosition - (float) i;
        const int next = i >= wi - 1 ? i + 1 - wi : i + 1;
        float yL = (1.0f - frac) * bufL[i] + frac * bufL[next];
        float yR = (1.0f - frac) * bufR[i] + frac * bufR[next];

        // Near the write head: crossfade to a second head and jump to it before they cross. Heads
        // that would meet exactly at the next sample count as crossing: at a whole-number ratio
        // (an octave up) they meet on the sample grid and would otherwise run through each other.
        const float j = (float) writeIndex;
        float f = readPosition;
        bool inZone = false, crossing = false;
        float weight = 1.0f;
        if (r >= 1.0f)
        {
            if (f > j)
                f -= w;
            inZone = f >= j - p && f < j;
            weight = (j - f) / p;
            crossing = j + 1.0f <= f + r;
        }
        else
        {
            if (f < j)
                f += w;
            inZone = f >= j && f < j + p;
            weight = (f - j) / p;
            crossing = j + 1.0f >= f + r;
        }

        if (inZone)
        {
            float m = readPosition + p;
            if (m >= w)
                m -= w;
            const int k = juce::jlimit (0, wi - 1, (int) m);
            const int kNext = k >= wi - 1 ? k + 1 - wi : k + 1;
            const float secondL = (1.0f - frac) * bufL[k] + frac * bufL[kNext];
            const float secondR = (1.0f - frac) * bufR[k] + frac * bufR[kNext];
            yL = secondL * (1.0f - weight) + yL * weight;
            yR = secondR * (1.0f - weight) + yR * weight;
            if (crossing)
            {
                readPosition = m;
                ++jumps;
            }
        }

        readPosition += r;
        if (readPosition >= w)
            readPosition -= w;

        jassert (writeIndex < length);
        bufL[writeIndex] = filterIn ? lowPass (filters[0], xL) : xL;
        bufR[writeIndex] = filterIn ? lowPass (filters[1], xR) : xR;

        yL *= wet;
        yR *= wet;
        if (filterOut)
        {
            yL = lowPass (filters[0], yL);
            yR = lowPass (filters[1], yR);
        }

        left[s] = yL + xL * dry;
        right[s] = yR + xR * dry;

        if (++writeIndex >= wi)
            writeIndex -= wi;
    }
}
