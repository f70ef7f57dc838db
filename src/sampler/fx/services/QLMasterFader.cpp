/*
 * Turns the level into a gain and ramps each block from the gain the previous one ended on, held
 * in lastGain.
 */
#include "sampler/fx/services/QLMasterFader.h"

#include "sampler/engine/services/QLSamplerGainCurve.h"

QLMasterFader::QLMasterFader() : QLSamplerProcessor (numFaderParameters)
{
    parameters[onIndex] = 0.0f;
    parameters[levelIndex] = samplerGainCurveInverse (1.0f);
    lastGain = getGain();
}

float QLMasterFader::getGain() const noexcept
{
    return samplerGainCurve (parameters[levelIndex]);
}

void QLMasterFader::prepare (double, int)
{
    // Starts at the current level, so the first block does not ramp from an outdated gain.
    lastGain = getGain();
}

void QLMasterFader::reset()
{
    lastGain = getGain();
}

void QLMasterFader::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&, void*)
{
    processIfEnabled (buffer, parameters[onIndex] < 0.5f);
}

void QLMasterFader::processUnit (juce::AudioBuffer<float>& buffer)
{
    const float gain = getGain();
    // Both must be 1: going from 0.5 back to unity still needs its ramp.
    if (gain == 1.0f && lastGain == 1.0f)
        return;

    for (int c = 0; c < buffer.getNumChannels(); ++c)
        buffer.applyGainRamp (c, 0, buffer.getNumSamples(), lastGain, gain);
    lastGain = gain;
}
