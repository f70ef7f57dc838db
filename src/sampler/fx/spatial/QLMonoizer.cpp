/*
 * Scales the difference between two channels, then applies pan gains. Parameter changes only move
 * the targets of two smoothed values, which processUnit steps once per sample.
 */
#include "sampler/fx/spatial/QLMonoizer.h"

#include "sampler/fx/dsp/FxParameterValues.h"

#include <algorithm>
#include <cmath>

QLMonoizer::QLMonoizer() : QLSamplerProcessor (numMonoizerParameters)
{
    parameters[onIndex] = 0.0f;
    parameters[panIndex] = 0.5f;
    parameters[widthIndex] = 0.5f;
}

float QLMonoizer::panValue() const noexcept
{
    return std::clamp (finiteOr (parameters[panIndex], 0.5f), 0.0f, 1.0f);
}

float QLMonoizer::widthValue() const noexcept
{
    return finiteOr (parameters[widthIndex], 0.5f);
}

void QLMonoizer::prepare (double rate, int)
{
    // Targets go in first because reset jumps straight to them, so playback starts at the current
    // settings without a glide.
    pan.setTargetValue (panValue());
    width.setTargetValue (widthValue());
    if (rate > 0.0)
    {
        pan.reset (rate, 0.001);
        width.reset (rate, 0.001);
    }
    // Lies outside the range of panValue, which forces the first sample to compute the gains.
    lastPan = -1.0f;
    leftGain = rightGain = 0.0;
}

void QLMonoizer::parametersChanged (int index)
{
    if (index == panIndex)
    {
        pan.setTargetValue (panValue());
        lastPan = -1.0f;
    }
    else if (index == widthIndex)
    {
        width.setTargetValue (widthValue());
    }
}

void QLMonoizer::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&, void*)
{
    processIfEnabled (buffer, parameters[onIndex] < 0.5f);
}

void QLMonoizer::processUnit (juce::AudioBuffer<float>& buffer)
{
    jassert (buffer.getNumChannels() >= 2);
    if (buffer.getNumChannels() < 2)
        return;

    // The pan law's exponent puts the centre at -3 dB: 0.5^k = 10^-0.15.
    static const double k = std::log (centreLevel) / std::log (0.5);
    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);
    const int n = buffer.getNumSamples();
    for (int i = 0; i < n; ++i)
    {
        const float b = width.getNextValue();
        const float mid = (left[i] + right[i]) * 0.5f;
        // With left 0.8, right 0.2 and width 0.5, mid is 0.5 and side 0.3, which gives 0.8 and 0.2
        // back; width 0 gives 0.5 on both.
        const float side = (left[i] - right[i]) * b;
        // Stays 1 for widths up to 1 and scales the result down beyond that.
        const float e = std::max (1.0f, b);
        float l = (mid + side) / e;
        float r = (mid - side) / e;

        const float p = pan.getNextValue();
        // Saves two pow calls per sample once the pan glide has settled.
        if (p != lastPan)
        {
            leftGain = std::pow (1.0 - (double) p, k);
            rightGain = std::pow ((double) p, k);
            lastPan = p;
        }
        left[i] = (float) (l * leftGain);
        right[i] = (float) (r * rightGain);
    }
}
