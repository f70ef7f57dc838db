/*
 * Sweeps four all-pass stages per channel and adds their output to the dry signal, which cancels
 * where the two are in opposite phase. processUnit derives its factors from the parameters once
 * per block, while the phase and the stages' last inputs and outputs persist in each channel, so
 * sweep and feedback continue across blocks until prepare clears them.
 */
#include "sampler/fx/modulation/QLPhaser.h"

#include "sampler/fx/dsp/FxParameterValues.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float phaserTiny = 1.0f / 16777216.0f;   // 2^-24
}

QLPhaser::QLPhaser() : QLSamplerProcessor (numPhaserParameters)
{
    const float defaults[numPhaserParameters] = { 1.0f, 2.5f, 440.0f, 1600.0f, -3.0f, 0.0f };
    for (int i = 0; i < numPhaserParameters; ++i)
        parameters[i] = defaults[i];
}

void QLPhaser::prepare (double, int)
{
    for (auto& c : channels)
        c = {};
}

void QLPhaser::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&, void*)
{
    processIfEnabled (buffer, parameters[onIndex] < 0.5f);
}

void QLPhaser::processUnit (juce::AudioBuffer<float>& buffer)
{
    const int n = buffer.getNumSamples();
    jassert (n == blockSize);
    if (sampleRate <= 0.0)
        return;

    const float sr = (float) sampleRate;
    const float pi = juce::MathConstants<float>::pi, twoPi = juce::MathConstants<float>::twoPi;
    // Six units double the factor: -3 gives 0.707 and 0 gives 1.
    const float g = std::pow (2.0f, finiteOr (parameters[feedbackIndex], -3.0f) / 6.0f);
    const float v = std::pow (2.0f, finiteOr (parameters[wetIndex], 0.0f) / 6.0f);
    // As a share of half the sample rate, 440 Hz at 48 kHz is 0.0183.
    const float f1 = 2.0f * std::clamp (finiteOr (parameters[minIndex], 440.0f), 0.0f, sr * 0.5f) / sr;
    const float f2 = 2.0f * std::clamp (finiteOr (parameters[maxIndex], 1600.0f), 0.0f, sr * 0.5f) / sr;
    const float low = std::min (f1, f2);
    const float halfRange = std::abs (f2 - f1) * 0.5f;
    // Twice the increment per sample must stay within one turn for the wrap below.
    const float increment = std::clamp (finiteOr (parameters[rateIndex], 2.5f) * twoPi / sr, -pi * 0.5f, pi * 0.5f);

    const int count = std::min (buffer.getNumChannels(), maxChannels);
    for (int c = 0; c < count; ++c)
    {
        auto& ch = channels[c];
        float* data = buffer.getWritePointer (c);
        for (int i = 0; i < n; ++i)
        {
            // The parabola below holds only within -pi .. pi, so the phase is brought back first.
            if (ch.phase < -pi)
                ch.phase += twoPi;
            if (ch.phase > pi)
                ch.phase -= twoPi;
            const float p = ch.phase;
            // A parabolic sine: at p = pi / 2 it gives 2 - 1 = 1.
            const float s = p < 0.0f ? 1.2732395f * p + 0.40528473f * p * p : 1.2732395f * p - 0.40528473f * p * p;
            const float wn = low + halfRange * (s + 1.0f);
            ch.phase += 2.0f * increment;
            if (ch.phase >= twoPi)
                ch.phase -= twoPi;

            const float a = (1.0f - wn) / (1.0f + wn);
            // y[3] still holds the last stage's output for the previous sample, so the feedback is
            // one sample late.
            float stage = data[i] + ch.y[3] * g;
            for (int k = 0; k < 4; ++k)
            {
                // x[k] and y[k] are the stage's previous input and output, so they are read before
                // being replaced.
                const float y = (stage + ch.y[k]) * a - ch.x[k];
                ch.x[k] = stage;
                ch.y[k] = y;
                stage = y;
            }
            data[i] = data[i] + v * stage;
        }

        for (float& y : ch.y)
            if (std::abs (y) < phaserTiny)
                y = 0.0f;
    }
}
