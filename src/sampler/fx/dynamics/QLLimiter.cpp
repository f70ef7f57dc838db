/*
 * Limits a stereo signal, with the limiter running at the oversampled rate and everything around
 * it at the normal rate. Each input pair is amplified, upsampled, limited together, downsampled,
 * then scaled so that the limit becomes 1. Parameter changes wait behind a flag until the next
 * block, where the new values are compared with the last ones to decide how much limiter state to
 * discard. The meters take one update per sample while on, and decay once per block in both
 * states.
 */
#include "sampler/fx/dynamics/QLLimiter.h"

#include "sampler/fx/dsp/FxParameterValues.h"

#include <cmath>

namespace
{
/** At or below this limit the normalisation would divide by (almost) nothing: the unit is silent. */
constexpr float qlSmallestLimit = 1.0f / 16777216.0f;   // 2^-24
}

QLLimiter::QLLimiter() : QLSamplerProcessor (numLimiterParameters)
{
    const float defaults[numLimiterParameters] = { 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 5.0f, 50.0f, 1.0f, 0.5f, 0.0f };
    for (int i = 0; i < numLimiterParameters; ++i)
        parameters[i] = defaults[i];
    allocateMeterOutputs (9);
    limiter.setParams (1.0f, 5.0f, 50.0f, 1.0f, true, 1.0f);
}

void QLLimiter::prepare (double rate, int)
{
    meters.setup ({ { 0, 4 }, { 1, 5 }, { 2, 6 }, { 3, 7 }, { -8, -1 } }, 1.0, rate, meterOutputs.get(), numMeterOutputs);
    // Called explicitly because updateParameters does so only for a changed factor; a new sample
    // rate with the same factor would otherwise be missed.
    applySampleRate();
    updateParameters();
}

void QLLimiter::applySampleRate()
{
    jassert (sampleRate > 0.0);
    // Bounded before the cast, which then drops the fraction: 2.9 becomes 2.
    const int factor = (int) juce::jlimit (1.0f, (float) Oversampler::maxFactor, finiteOr (parameters[oversamplingIndex], 1.0f));
    for (auto& o : oversamplers)
        o.setParams ((uint32_t) sampleRate, factor, 2);
    // The limiter sees factor samples for each input sample, so a factor of 2 at 48 kHz means 96
    // kHz.
    limiter.setSampleRate ((uint32_t) ((double) factor * sampleRate));
}

void QLLimiter::updateParameters()
{
    const float limit = juce::jmax (0.0f, finiteOr (parameters[limitIndex], 1.0f));
    const float attack = juce::jlimit (0.01f, 50.0f, finiteOr (parameters[attackIndex], 5.0f));
    const float release = juce::jmax (0.01f, finiteOr (parameters[releaseIndex], 50.0f));
    const bool asc = parameters[ascIndex] != 0.0f;
    const float control = finiteOr (parameters[ascControlIndex], 0.5f);
    // The control becomes an exponential coefficient: 0 gives 0.5, 0.5 gives 1 and 1 gives 2.
    limiter.setParams (limit, attack, release, 1.0f, asc, std::pow (0.5f, -(control - 0.5f) * 2.0f));

    // A new attack resets the whole limiter, a new limit or ASC switch only its ASC part. The
    // remembered numbers start at -1, outside the permitted ranges, so the first call always
    // resets both.
    if (attack != lastAttack)
    {
        lastAttack = attack;
        limiter.reset();
    }
    if (limit != lastLimit || asc != lastAsc)
    {
        lastLimit = limit;
        lastAsc = asc;
        limiter.resetAsc();
    }
    const int factor = (int) juce::jlimit (1.0f, (float) Oversampler::maxFactor, finiteOr (parameters[oversamplingIndex], 1.0f));
    if (factor != lastFactor)
    {
        lastFactor = factor;
        // Without a rate the factor is only remembered; prepare applies it later.
        if (sampleRate > 0.0)
        {
            applySampleRate();   // reallocates the window: only when the (unbound) factor changes
            limiter.reset();
        }
    }
    dirty = false;
}

void QLLimiter::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&, void*)
{
    const int n = buffer.getNumSamples();
    jassert (buffer.getNumChannels() >= 2);
    if (buffer.getNumChannels() < 2 || sampleRate <= 0.0)
        return;

    if (dirty)
        updateParameters();

    if (parameters[onIndex] < 0.5f)
    {
        // After the unit has run, 1001 idle blocks still feed resting values; then, or if it was
        // never on, only the decay continues.
        if (meterHold >= 0)
        {
            // The same values every sample: one update stands for the block's n.
            const float idle[5] = { 0.0f, 0.0f, 0.0f, 0.0f, 1.0f };
            meters.update (idle);
            --meterHold;
        }
        ascLight = 0;
    }
    else
    {
        meterHold = 1000;
        // Compared first because an unsigned subtraction below zero would wrap to a huge count.
        ascLight = ascLight > (unsigned int) n ? ascLight - (unsigned int) n : 0u;

        const float inGain = finiteOr (parameters[inIndex], 1.0f), outGain = finiteOr (parameters[outIndex], 1.0f);
        const float u = finiteOr (parameters[limitIndex], 1.0f);
        // Written as a negation so that zero and negative limits are silent too, which keeps the
        // division below well defined.
        const bool silent = ! (u > qlSmallestLimit);
        const int factor = oversamplers[0].getFactor();
        // An eighth of a second in samples: 6000 at 48 kHz.
        const unsigned int lightLength = ((unsigned int) sampleRate) >> 3;
        float* left = buffer.getWritePointer (0);
        float* right = buffer.getWritePointer (1);

        for (int i = 0; i < n; ++i)
        {
            const float a = inGain * left[i], b = inGain * right[i];
            double* upL = oversamplers[0].upsample (a);
            double* upR = oversamplers[1].upsample (b);
            for (int k = 0; k < factor; ++k)
            {
                float l = (float) upL[k], r = (float) upR[k];
                // Both channels go in together, so the two upsampled blocks are walked in step.
                limiter.process (l, r);
                upL[k] = l;
                upR[k] = r;
                if (limiter.takeAscEvent())
                    ascLight = lightLength;
            }
            const float outL = (float) oversamplers[0].downsample (upL);
            const float outR = (float) oversamplers[1].downsample (upR);

            if (silent)
            {
                left[i] = right[i] = 0.0f;
            }
            else
            {
                // With a limit of 0.5, 0.4 becomes 0.8 and 0.6 is held to 0.5 and becomes 1,
                // before the output gain.
                left[i] = juce::jlimit (-u, u, outL) / u * outGain;
                right[i] = juce::jlimit (-u, u, outR) / u * outGain;
            }
            // The input meters read after the input gain and the output meters after the output
            // gain.
            const float values[5] = { a, b, left[i], right[i], limiter.takeAttenuation() };
            meters.update (values);
        }
        for (auto& o : oversamplers)
            o.sanitize();
    }

    meters.fall (n);
    parameters[ascLightIndex] = (float) ascLight;
}
