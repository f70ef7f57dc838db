#include "sampler/fx/dynamics/QLSaturator.h"

#include "sampler/fx/dsp/FxParameterValues.h"

#include <algorithm>
#include <cmath>

QLSaturator::QLSaturator() : QLSamplerProcessor (numSaturatorParameters)
{
    parameters[onIndex] = 1.0f;
    parameters[amountIndex] = 0.0f;
}

float QLSaturator::shapeFor (float amountPercent) noexcept
{
    // A NaN or a negative amount reads as 0, the identity.
    const float a = std::min (0.999f, std::max (0.0f, finiteOr (amountPercent, 0.0f) / 100.0f));
    return 2.0f * a / (1.0f - a);
}

void QLSaturator::prepare (double rate, int)
{
    amount.setTargetValue (parameters[amountIndex]);
    // The ramp is floor (rate / 512 x 0.001) samples long: 0 at every usual rate, so a new
    // amount applies from the next block.
    amount.reset (juce::jmax (1.0, rate / 512.0), 0.001);
}

void QLSaturator::parametersChanged (int index)
{
    if (index == amountIndex)
        amount.setTargetValue (parameters[amountIndex]);
}

void QLSaturator::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&, void*)
{
    processIfEnabled (buffer, ! (parameters[onIndex] >= 0.5f));
}

void QLSaturator::processUnit (juce::AudioBuffer<float>& buffer)
{
    const float k = shapeFor (amount.getNextValue());
    const int n = buffer.getNumSamples();
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        float* d = buffer.getWritePointer (c);
        for (int i = 0; i < n; ++i)
        {
            // std::clamp would hand a NaN sample on; these comparisons make it silence.
            const float v = d[i];
            const float x = v > -1.0f ? (v < 1.0f ? v : 1.0f) : (v <= -1.0f ? -1.0f : 0.0f);
            d[i] = (1.0f + k) * x / (1.0f + k * std::abs (x));
        }
    }
}
