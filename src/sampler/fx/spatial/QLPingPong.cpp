/*
 * Turns one sine into alternating level dips, its positive half lowering the left channel and its
 * negative half the right. The phase carries over from block to block.
 */
#include "sampler/fx/spatial/QLPingPong.h"

#include "sampler/fx/dsp/FxParameterValues.h"

#include <algorithm>
#include <cmath>

QLPingPong::QLPingPong() : QLSamplerProcessor (numPingPongParameters)
{
    parameters[onIndex] = 1.0f;
    parameters[rateIndex] = 5.0f;
    parameters[depthIndex] = 75.0f;
}

void QLPingPong::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&, void*)
{
    processIfEnabled (buffer, parameters[onIndex] < 0.5f);
}

void QLPingPong::processUnit (juce::AudioBuffer<float>& buffer)
{
    jassert (buffer.getNumChannels() >= 2);
    if (buffer.getNumChannels() < 2 || sampleRate <= 0.0)
        return;

    const float twoPi = juce::MathConstants<float>::twoPi;
    const float perHz = 6.2831855f / (float) sampleRate;
    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);
    const int n = buffer.getNumSamples();
    for (int i = 0; i < n; ++i)
    {
        // At depth 75 and a quarter turn c is 0.75, so left drops to 0.25 of its level. The clamp
        // keeps depths above 100 from inverting the signal.
        const float c = std::clamp (std::sin (phase) * finiteOr (parameters[depthIndex], 75.0f) / 100.0f, -1.0f, 1.0f);
        if (c > 0.0f)
            left[i] *= 1.0f - c;
        if (c < 0.0f)
            right[i] *= 1.0f + c;

        // Only the sine of the phase is used: kept within one turn, it never loses precision.
        phase += finiteOr (parameters[rateIndex], 5.0f) * perHz;
        // floor also covers a negative rate: slightly below 0 it yields -1, so one turn is added.
        if (phase >= twoPi || phase < 0.0f)
            phase -= twoPi * std::floor (phase / twoPi);
        // The negated test also catches NaN, which fails every comparison and would otherwise stay
        // in the phase.
        if (! (phase < twoPi))
            phase = 0.0f;
    }
}
