/*
 * Measures a layer's peaks without altering its signal and keeps its parameters, all 0 at first.
 */
#include "sampler/fx/services/QLSoundParams.h"

QLSoundParams::QLSoundParams()
    : QLSamplerProcessor (numSoundParameters)
{
    for (int i = 0; i < numParameters; ++i)
        parameters[(size_t) i] = 0.0f;
    allocateMeterOutputs (2);
}

void QLSoundParams::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&, void*)
{
    // A missing channel reads 0, so a mono block leaves no stale second value.
    for (int c = 0; c < 2; ++c)
        meterValues[(size_t) c] = c < buffer.getNumChannels() ? buffer.getMagnitude (c, 0, buffer.getNumSamples()) : 0.0f;
}

void QLSoundParams::reset()
{
    meterValues[0] = meterValues[1] = 0.0f;
}
