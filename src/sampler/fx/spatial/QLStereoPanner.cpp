/*
 * Applies a smoothed volume and balance to channels 0 and 1, with a pan law that shapes the gain
 * between centre and sides. parametersChanged feeds clamped targets to the two smoothers, and
 * processUnit takes one value from each per sample. The law has no smoother, so a change to it
 * takes effect at the next block.
 */
#include "sampler/fx/spatial/QLStereoPanner.h"

#include "sampler/fx/dsp/FxParameterValues.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float stereoPannerDecibels = 8.685889f;   // gain = e^(dB / 8.685889)
}

QLStereoPanner::QLStereoPanner() : QLSamplerProcessor (numStereoPannerParameters)
{
    parameters[onIndex] = 0.0f;
    parameters[volumeIndex] = 0.0f;
    parameters[panIndex] = 0.0f;
    parameters[panLawIndex] = 0.5f;
}

void QLStereoPanner::prepare (double rate, int)
{
    if (rate > 0.0)
    {
        volume.reset (rate, 0.01);
        pan.reset (rate, 0.001);
    }
}

void QLStereoPanner::parametersChanged (int index)
{
    // The balance limits keep h within -1 to 1 in processUnit, so neither channel's gain turns
    // negative and 2 - |h| stays at least 1.
    if (index == volumeIndex)
        volume.setTargetValue (std::clamp (finiteOr (parameters[volumeIndex], 0.0f), -200.0f, 60.0f));
    else if (index == panIndex)
        pan.setTargetValue (std::clamp (finiteOr (parameters[panIndex], 0.0f), -100.0f, 100.0f));
}

void QLStereoPanner::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&, void*)
{
    processIfEnabled (buffer, parameters[onIndex] < 0.5f);
}

void QLStereoPanner::processUnit (juce::AudioBuffer<float>& buffer)
{
    jassert (buffer.getNumChannels() >= 2);
    if (buffer.getNumChannels() < 2)
        return;

    const float a = std::exp (std::clamp (finiteOr (parameters[panLawIndex], 0.5f), -60.0f, 60.0f) / stereoPannerDecibels);
    const float b = a < 1.0f ? a : 1.0f / a;

    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);
    const int n = buffer.getNumSamples();
    for (int i = 0; i < n; ++i)
    {
        float gain = std::exp (volume.getNextValue() / stereoPannerDecibels);
        const float h = pan.getNextValue() * 0.01f;
        // The bracket runs from b at the centre to 1 at either side. A law of +6 dB gives a = 2
        // and b = 0.5 (rounded): centre 2 * 0.5 = 1, side 2 * 1 = 2. At -6 dB a and b are both
        // 0.5: centre 0.5, side 1.
        if (a != 1.0f)
            gain = (a > 1.0f ? gain * a : gain) * ((2.0f / (2.0f - std::abs (h)) - 1.0f) * (1.0f - b) + b);

        const float leftGain = h > 0.0f ? (1.0f - h) * gain : gain;
        const float rightGain = h < 0.0f ? (1.0f + h) * gain : gain;
        left[i] *= leftGain;
        right[i] *= rightGain;
    }
}
