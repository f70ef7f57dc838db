/*
 * Turns one envelope value into gain, pitch and low-pass settings for a voice. setPosition maps
 * the value to a signed offset g, aims the three ramps and remakes the filters when the cutoff
 * moves. process then filters the block with the coefficients last set, while gain and pitch are
 * left to the voice to apply.
 */
#include "sampler/engine/voice/QLTimedDoppler.h"

#include "sampler/engine/parameters/QLSamplerGainCurve.h"

#include <cmath>

void QLTimedDoppler::reset()
{
    for (auto* ramp : { &gain, &pitchOffset, &pitchRatio })
        ramp->length = 0;
    gain.jumpTo (1.0f);
    pitchOffset.jumpTo (0.5f);
    pitchRatio.jumpTo (1.0f);
    appliedCutoff = -1.0f;
}

void QLTimedDoppler::setPosition (float position, const std::shared_ptr<QLEnvelope>& envelope, float sampleRate, bool loop, int range)
{
    const float v = QLTimedEnvelopeShape::read (envelope, position, loop);
    const float g = 2.0f * v - 1.0f;
    pitchOffset.setTarget (g);

    const float ceiling = QLTimedEnvelopeShape::ceilingFor (sampleRate);
    const float semitones = range == -1 ? defaultRangeSemitones : (float) range;

    // At a ceiling of 15000, g = 0.5 gives 11500 and g = 1 or -1 gives 1000. A NaN leaves the gain
    // target alone and the filter fully open.
    float cutoff = ceiling;
    if (! std::isnan (g))
    {
        gain.setTarget (samplerGainCurve (1.0f - std::abs (g)));
        cutoff = ceiling - g * g * (ceiling - cutoffFloor);
    }

    pitchRatio.setTarget (std::pow (2.0f, semitones * g / 12.0f));

    if (cutoff != appliedCutoff)
    {
        coefficients = juce::IIRCoefficients::makeLowPass (sampleRate, cutoff);
        for (auto& f : filters)
            f.setCoefficients (coefficients);
        appliedCutoff = cutoff;
    }

    // The targets are already set, so a note starts on its values without a glide.
    if (position == 0.0f)
    {
        gain.length = (int) std::floor (gainRampSeconds * sampleRate);
        pitchOffset.length = pitchRatio.length = (int) std::floor (pitchRampSeconds * sampleRate);
        for (auto* ramp : { &gain, &pitchOffset, &pitchRatio })
            ramp->jumpTo (ramp->target);
    }
}

void QLTimedDoppler::process (juce::AudioBuffer<float>& block)
{
    jassert (block.getNumChannels() >= 2);
    const int channels = juce::jmin (2, block.getNumChannels());
    for (int c = 0; c < channels; ++c)
        filters[c].processSamples (block.getWritePointer (c), block.getNumSamples());
}
