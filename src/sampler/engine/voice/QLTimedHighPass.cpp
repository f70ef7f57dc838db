#include "sampler/engine/voice/QLTimedHighPass.h"

void QLTimedHighPass::setPosition (float position, const std::shared_ptr<QLEnvelope>& envelope, float sampleRate, bool loop)
{
    const float cutoff = QLTimedEnvelopeShape::cutoffFor (QLTimedEnvelopeShape::read (envelope, position, loop), sampleRate);
    if (cutoff == appliedCutoff)
        return;

    coefficients = juce::IIRCoefficients::makeHighPass (sampleRate, cutoff);
    for (auto& f : filters)
        f.setCoefficients (coefficients);
    appliedCutoff = cutoff;
}

void QLTimedHighPass::process (juce::AudioBuffer<float>& block)
{
    // The voice hands stereo blocks; a mono one is a fault of the caller, and only the channels
    // that exist are filtered.
    jassert (block.getNumChannels() >= 2);
    const int channels = juce::jmin (2, block.getNumChannels());
    for (int c = 0; c < channels; ++c)
        filters[c].processSamples (block.getWritePointer (c), block.getNumSamples());
}
