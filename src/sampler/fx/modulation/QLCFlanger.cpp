/*
 * Drives two flanger voices, one for the left and one for the right channel. A parameter change
 * only sets the dirty flag; the next process call that is switched on runs updateParameters, so
 * several changes cost one update. The last values sent are remembered, and delay, depth, rate and
 * feedback are passed on only when they differ. The input and output gains bypass this and are
 * read for every block.
 */
#include "sampler/fx/modulation/QLCFlanger.h"

#include "sampler/fx/dsp/FxParameterValues.h"

#include <algorithm>
#include <cmath>

namespace
{
uint32_t cflangerPhaseOf (float cycles) noexcept
{
    // One cycle spans the 32-bit range: 0.25 gives 1073741824. Going through int64_t lets negative
    // offsets wrap, so -0.25 becomes 3221225472, three quarters of a turn.
    return (uint32_t) (int64_t) ((double) cycles * 4294967296.0);
}
}

QLCFlanger::QLCFlanger() : QLSamplerProcessor (numCFlangerParameters)
{
    const float defaults[numCFlangerParameters] = { 1.0f, 0.5f, 2.0f, 0.1f, 0.8f, 90.0f, 0.0f, 0.5f, 1.0f, 1.0f, 1.0f, 1.0f };
    for (int i = 0; i < numCFlangerParameters; ++i)
        parameters[i] = defaults[i];
    voices[1].setPhase (cflangerPhaseOf (90.0f / 360.0f));
}

void QLCFlanger::reset()
{
    for (auto& v : voices)
    {
        // The assignment below replaces the whole voice, so its rate is saved first and set up
        // again.
        const int rate = v.getSampleRate();
        v = SimpleFlanger();
        v.setup (rate);
    }
    voices[1].setPhase (cflangerPhaseOf (90.0f / 360.0f));
    // A limited delay or depth is at least 0, so -1 makes both count as changed for the fresh
    // voices.
    lastDelay = lastDepth = lastRate = lastFeedback = lastStereo = -1.0f;
    dirty = true;
}

void QLCFlanger::prepare (double rate, int)
{
    for (auto& v : voices)
        v.setup ((int) rate);
    updateParameters();
}

void QLCFlanger::updateParameters()
{
    // Delays beyond 100 ms would overflow the 16.16 positions; the line holds 2047 samples anyway.
    const float d = std::clamp (finiteOr (parameters[delayIndex], 0.5f), 0.0f, 100.0f) / 1000.0f;
    if (d != lastDelay)
    {
        lastDelay = d;
        for (auto& v : voices)
            v.setMinDelay (d);
    }

    const float g = std::clamp (finiteOr (parameters[depthIndex], 2.0f), 0.0f, 100.0f) / 1000.0f;
    if (g != lastDepth)
    {
        lastDepth = g;
        for (auto& v : voices)
            v.setModDepth (g);
    }

    const float wet = finiteOr (parameters[wetIndex], 0.5f);
    const float dry = finiteOr (parameters[dryIndex], 1.0f);
    for (auto& v : voices)
    {
        v.setWet (wet);
        v.setDry (dry);
    }

    const float rate = finiteOr (parameters[rateIndex], 0.1f);
    if (rate != lastRate)
    {
        lastRate = rate;
        for (auto& v : voices)
            v.setRate (rate);
    }

    const float feedback = finiteOr (parameters[feedbackIndex], 0.8f);
    if (feedback != lastFeedback)
    {
        lastFeedback = feedback;
        for (auto& v : voices)
            v.setFeedback (feedback);
    }

    // Limiting first keeps the cast to int defined. The cast truncates: 0.9 stops the LFO, 1 runs
    // it.
    const bool lfo = (int) std::clamp (finiteOr (parameters[lfoIndex], 1.0f), -2.0f, 2.0f) != 0;
    for (auto& v : voices)
        v.setLfoActive (lfo);

    const float w = std::clamp (finiteOr (parameters[stereoIndex], 90.0f), -720.0f, 720.0f) * (1.0f / 360.0f);
    if (finiteOr (parameters[resetIndex], 0.0f) >= 0.5f)
    {
        voices[0].setPhase (0);
        voices[1].setPhase (cflangerPhaseOf (w));
    }
    else if (std::abs (w - lastStereo) > 1.0e-4f)
    {
        // The right phase is set relative to the left one, which runs on undisturbed; unsigned
        // addition wraps at a full turn.
        voices[1].setPhase (voices[0].getPhase() + cflangerPhaseOf (w));
        lastStereo = w;
    }

    dirty = false;
}

void QLCFlanger::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&, void*)
{
    if (parameters[onIndex] < 0.5f)
        return;
    jassert (buffer.getNumChannels() >= 2);
    if (buffer.getNumChannels() < 2)
        return;
    if (dirty)
        updateParameters();

    const float levelIn = finiteOr (parameters[levelInIndex], 1.0f);
    const float levelOut = finiteOr (parameters[levelOutIndex], 1.0f);
    const int n = buffer.getNumSamples();
    voices[0].process (buffer.getWritePointer (0), n, levelIn, levelOut);
    voices[1].process (buffer.getWritePointer (1), n, levelIn, levelOut);
}
