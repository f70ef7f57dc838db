/*
 * Filters each channel in place, through a low-pass and then a high-pass. prepare and
 * parametersChanged both lead to updateCoefficients, which limits the cutoffs and redesigns a
 * filter only as needed. The limited cutoffs it stores also decide, in processUnit, which of the
 * two filters runs.
 */
#include "sampler/fx/filters/QLLowHighPass.h"

#include "sampler/fx/dsp/FxParameterValues.h"

#include <algorithm>

QLLowHighPass::QLLowHighPass() : QLSamplerProcessor (numLowHighPassParameters)
{
    parameters[onIndex] = 0.0f;
    parameters[lowPassIndex] = 20000.0f;
    parameters[highPassIndex] = 0.0f;
}

void QLLowHighPass::reset()
{
    for (int c = 0; c < maxChannels; ++c)
    {
        lowPass[c].reset();
        highPass[c].reset();
    }
}

void QLLowHighPass::prepare (double, int)
{
    updateCoefficients();
}

void QLLowHighPass::parametersChanged (int)
{
    // Without a sample rate there is nothing to design against; prepare catches up later.
    if (sampleRate > 0.0)
        updateCoefficients();
}

void QLLowHighPass::updateCoefficients()
{
    const float nyquist = (float) (sampleRate / 2.0);
    // Written as a negation so that a NaN rate is turned away too.
    if (! (nyquist > 0.0f))
        return;

    // Only the limited cutoffs are compared, so a new rate redesigns a filter only when its
    // limited cutoff changes.
    const float a = std::clamp (finiteOr (parameters[lowPassIndex], 20000.0f), 10.0f, std::max (10.0f, nyquist));
    if (a != lastLowPass)
    {
        lastLowPass = a;
        const auto c = juce::IIRCoefficients::makeLowPass (sampleRate, a);
        for (auto& f : lowPass)
            f.setCoefficients (c);
    }

    const float f = std::min (finiteOr (parameters[highPassIndex], 0.0f), nyquist);
    if (f != lastHighPass)
    {
        lastHighPass = f;
        // A negative cutoff counts as off, like 0.
        if (f > 0.0f)
        {
            const auto c = juce::IIRCoefficients::makeHighPass (sampleRate, f);
            for (auto& filter : highPass)
                filter.setCoefficients (c);
        }
    }
}

void QLLowHighPass::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&, void*)
{
    processIfEnabled (buffer, parameters[onIndex] < 0.5f);
}

void QLLowHighPass::processUnit (juce::AudioBuffer<float>& buffer)
{
    const int n = buffer.getNumSamples();
    const int count = std::min (buffer.getNumChannels(), maxChannels);
    for (int c = 0; c < count; ++c)
    {
        float* data = buffer.getWritePointer (c);
        // The stored cutoff is the limited one: at 32 kHz the default 20000 becomes 16000, so the
        // low-pass runs, while at 48 kHz it is skipped.
        if (lastLowPass < 20000.0f)
            lowPass[c].processSamples (data, n);
        if (lastHighPass > 0.0f)
            highPass[c].processSamples (data, n);
    }
}
