/*
 * Multiplies the channels by an LFO-driven gain. parametersChanged translates one parameter at a
 * time for the LFO or the smoother, and prepare replays these once the sample rate is known, since
 * the phase increment and the ramp length depend on it. processUnit then takes one gain per sample
 * frame, shared by the channels.
 */
#include "sampler/fx/modulation/QLAmplitude.h"

#include "sampler/fx/dsp/FxParameterValues.h"

QLAmplitude::QLAmplitude() : QLSamplerProcessor (numAmplitudeParameters)
{
    parameters[onIndex] = 0.0f;
    parameters[rateIndex] = 2.0f;
    parameters[shapeIndex] = 0.0f;
    parameters[depthIndex] = 50.0f;
    parameters[smoothIndex] = 0.0f;
}

void QLAmplitude::prepare (double rate, int)
{
    reciprocalRate = rate > 0.0 ? (float) (1.0 / rate) : 0.0f;
    lfo.reset();
    for (int i = rateIndex; i < numAmplitudeParameters; ++i)
        parametersChanged (i);
    // The smoother's reset jumps to the current target, so the target is set first and the gain
    // starts at 1.
    gain.setTargetValue (1.0f);
    if (rate > 0.0)
        gain.reset (rate, smoothingTime());
}

void QLAmplitude::parametersChanged (int index)
{
    switch (index)
    {
        case rateIndex:   lfo.setPhaseIncrement (finiteOr (parameters[rateIndex], 0.0f) * reciprocalRate); break;
        case shapeIndex:  lfo.setShape ((int) juce::jlimit (0.0f, 8.0f, finiteOr (parameters[shapeIndex], 0.0f))); break;
        case depthIndex:  lfo.setDepth (finiteOr (parameters[depthIndex], 0.0f) * 0.01f); break;
        case smoothIndex:
            if (sampleRate > 0.0)
                gain.reset (sampleRate, smoothingTime());
            break;
        default: break;
    }
}

double QLAmplitude::smoothingTime() const noexcept
{
    return juce::jmax (0.0, (double) finiteOr (parameters[smoothIndex], 0.0f));
}

void QLAmplitude::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&, void*)
{
    processIfEnabled (buffer, parameters[onIndex] < 0.5f);
}

void QLAmplitude::processUnit (juce::AudioBuffer<float>& buffer)
{
    const int n = buffer.getNumSamples();
    jassert (n == blockSize);
    const int channels = buffer.getNumChannels();
    const float d = lfo.getDepth();
    auto* const* data = buffer.getArrayOfWritePointers();

    for (int i = 0; i < n; ++i)
    {
        lfo.advance (1);
        // With d = 0.5, an LFO value of 0 gives a gain of 0.5 and a value of 0.5 gives 1.5. Each
        // new target restarts the ramp, so a longer smoothing time makes the gain trail the LFO
        // more.
        gain.setTargetValue (2.0f * lfo.getValue() - d + 1.0f);
        const float g = gain.getNextValue();
        for (int c = 0; c < channels; ++c)
            data[c][i] *= g;
    }
}
