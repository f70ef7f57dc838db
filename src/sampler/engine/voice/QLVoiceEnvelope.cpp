/*
 * Shapes the gain of one note as a chain of timed segments. Entering a stage sets level,
 * increment, count and the step kind together, and the per-sample step uses them until the count
 * runs out and advance picks the next stage. Stages with a time of zero are passed over, so one
 * transition can cross several, and a sustain of zero leads straight into release.
 */
#include "sampler/engine/voice/QLVoiceEnvelope.h"

#include <climits>
#include <cmath>

namespace
{
// A stage shorter than one sample still takes one: a count of 0 would divide by zero.
int atLeastOneSample (int count) noexcept  { return count > 0 ? count : 1; }
}

void QLVoiceEnvelope::start()
{
    if (attack > 0.0f)
    {
        stage = attackStage;
        exponentialStep = false;
        count = samples (attack);
        level = startLevel / 100.0f;
        // An attack shorter than one sample still rises in one step.
        increment = 1.0f / (float) (count > 0 ? count : 1);
    }
    else if (hold > 0.0f)
    {
        stage = holdStage;
        exponentialStep = false;
        level = 1.0f;
        increment = 0.0f;
        count = samples (hold);
    }
    else
    {
        level = 1.0f;
        enterDecay();
    }
}

void QLVoiceEnvelope::enterDecay()
{
    if (decay <= 0.0f)
    {
        if (sustain <= 0.0f)
        {
            releaseNote();
            return;
        }
        stage = sustainStage;
        level = sustain / 100.0f;
        increment = 0.0f;
        exponentialStep = false;
        // INT_MAX samples last over 13 hours at 44.1 kHz, so the level holds until note-off.
        count = INT_MAX;
        return;
    }

    stage = decayStage;
    level = 1.0f;
    const int decaySamples = atLeastOneSample (samples (decay));
    count = decaySamples;

    if (! exponential)
    {
        exponentialStep = false;
        increment = (sustain / 100.0f - 1.0f) / (float) count;
        return;
    }

    exponentialStep = true;
    const float perSample = exponentialConstant / (float) decaySamples;
    increment = std::exp (perSample);
    if (sustain > 0.0f)
    {
        // The curve is aimed at about -80 dB, so it meets the sustain level early and the count is
        // cut to that point. With a 0.1 s decay at 44.1 kHz and sustain 50, perSample is -9.226 /
        // 4410 and ln 0.5 divided by it gives 331 samples. Sustain 100 gives 0 and goes straight
        // to sustain.
        count = (int) (std::log (sustain / 100.0f) / perSample);
        if (count <= 0)
            enterSustain();
    }
}

void QLVoiceEnvelope::enterSustain()
{
    if (sustain <= 0.0f)
    {
        releaseNote();
        return;
    }
    stage = sustainStage;
    level = sustain / 100.0f;
    increment = 0.0f;
    exponentialStep = false;
    count = INT_MAX;
}

void QLVoiceEnvelope::releaseNote()
{
    const float time = release > 0.0f ? release : 0.01f;
    stage = releaseStage;
    count = atLeastOneSample (samples (time));
    if (exponential)
    {
        exponentialStep = true;
        increment = std::exp (exponentialConstant / (float) count);
    }
    else
    {
        exponentialStep = false;
        // Scaled from the present level, so a release begun in mid-attack or mid-decay starts
        // without a jump.
        increment = -(level / (float) count);
    }
}

void QLVoiceEnvelope::advance()
{
    switch (stage)
    {
        case delayStage:
            start();
            break;
        case attackStage:
            if (hold <= 0.0f)
            {
                level = 1.0f;
                enterDecay();
            }
            else
            {
                stage = holdStage;
                level = 1.0f;
                increment = 0.0f;
                exponentialStep = false;
                count = samples (hold);
            }
            break;
        case holdStage:
            enterDecay();
            break;
        case decayStage:
            enterSustain();
            break;
        case sustainStage:
            break;
        default:
            stage = finishedStage;
            break;
    }
}
