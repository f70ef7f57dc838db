/*
 * Scales a buffer by the gain of the fader position, gliding when that position changes.
 * parametersChanged only moves the ramp's target; processUnit then applies one fixed gain or
 * follows the ramp sample by sample, while prepare jumps straight to the target.
 */
#include "sampler/fx/chain/QLMasterFader.h"

#include "sampler/engine/parameters/QLSamplerGainCurve.h"

#include <cmath>

QLMasterFader::QLMasterFader() : QLSamplerProcessor (numFaderParameters)
{
    parameters[onIndex] = 0.0f;
    parameters[levelIndex] = samplerGainCurveInverse (1.0f);
    ramp.setCurrentAndTargetValue (positionGain());
}

float QLMasterFader::positionGain() const noexcept
{
    const float gain = samplerGainCurve (parameters[levelIndex]);
    // A position whose curve value is NaN or infinite gives silence.
    return std::isfinite (gain) ? gain : 0.0f;
}

void QLMasterFader::prepare (double rate, int)
{
    // The target goes first because reset jumps the ramp to the target it holds.
    ramp.setTargetValue (positionGain());
    if (rate > 0.0)
        ramp.reset (rate, 0.001);   // floor (rate x 1 ms) steps: 44 at 44.1 kHz, 48 at 48 kHz
    else
        ramp.setCurrentAndTargetValue (positionGain());
}

void QLMasterFader::parametersChanged (int index)
{
    if (index == levelIndex)
        ramp.setTargetValue (positionGain());
}

void QLMasterFader::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&, void*)
{
    processIfEnabled (buffer, parameters[onIndex] < 0.5f);
}

void QLMasterFader::processUnit (juce::AudioBuffer<float>& buffer)
{
    const int n = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();

    if (! ramp.isSmoothing())
    {
        const float gain = ramp.getTargetValue();
        if (gain == 1.0f)
            return;
        if (gain == 0.0f)
            buffer.clear();
        else
            buffer.applyGain (gain);
        return;
    }

    // Every channel follows the same ramp: each runs a copy, and the last one's state is kept.
    const auto start = ramp;
    for (int c = 0; c < channels; ++c)
    {
        ramp = start;
        float* data = buffer.getWritePointer (c);
        for (int i = 0; i < n; ++i)
            data[i] *= ramp.getNextValue();
    }
    // Without channels the loop draws nothing from the ramp, so it is moved on by n samples here
    // to keep time.
    if (channels == 0)
        ramp.skip (n);
}
