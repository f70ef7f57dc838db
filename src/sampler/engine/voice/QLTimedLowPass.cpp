/*
 * Low-passes a voice with a gliding cutoff. setPosition only aims the ramp; process advances it
 * and remakes the coefficients, so the two must alternate for the cutoff to move. They share
 * appliedCutoff, whose value -1 marks a note that has not been filtered yet.
 */
#include "sampler/engine/voice/QLTimedLowPass.h"

#include <cmath>

void QLTimedLowPass::setPosition (float position, const std::shared_ptr<QLEnvelope>& envelope, float rate, bool loop)
{
    sampleRate = rate;
    const float cutoff = QLTimedEnvelopeShape::cutoffFor (QLTimedEnvelopeShape::read (envelope, position, loop), rate);
    cutoffRamp.setTarget (cutoff);

    // process overwrites the -1, so later calls glide. At 44100 Hz the ramp is 44 samples long.
    if (appliedCutoff == -1.0f)
    {
        cutoffRamp.length = (int) std::floor (rampSeconds * rate);
        cutoffRamp.jumpTo (cutoff);
    }
}

void QLTimedLowPass::process (juce::AudioBuffer<float>& block)
{
    jassert (block.getNumChannels() >= 2);
    const int channels = juce::jmin (2, block.getNumChannels());
    coefficientChanges = 0;

    for (int i = 0; i < block.getNumSamples(); ++i)
    {
        const float cutoff = cutoffRamp.getNextValue();
        if (cutoff != appliedCutoff)
        {
            coefficients = juce::IIRCoefficients::makeLowPass (sampleRate, cutoff);
            for (auto& f : filters)
                f.setCoefficients (coefficients);
            appliedCutoff = cutoff;
            ++coefficientChanges;
        }

        // Filtering goes sample by sample because the coefficients may change between two samples;
        // both channels use the same set.
        for (int c = 0; c < channels; ++c)
        {
            auto* data = block.getWritePointer (c);
            data[i] = filters[c].processSingleSampleRaw (data[i]);
        }
    }
}
