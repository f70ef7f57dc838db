/*
 * Feeds envelope values to a voice, either directly or through a smoothed value. The pan and amp
 * functions share one helper and differ only in ramp time. The caller owns the smoothed value and
 * advances it.
 */
#include "sampler/engine/voice/QLVSEProcessing.h"

#include "sampler/engine/parameters/QLEnvelope.h"

#include <cmath>

namespace
{
float vseValueAt (const QLEnvelope& envelope, float position, bool looped)
{
    return looped ? envelope.getWrappedValueAt (position) : envelope.getValueAt (position);
}

void vseApplySmoothed (juce::SmoothedValue<float>& value, float position, const std::shared_ptr<QLEnvelope>& envelope,
                    double sampleRate, bool looped, double rampSeconds)
{
    jassert (envelope != nullptr);
    // Without an envelope the smoothed value keeps its current state, whereas evaluateEnvelope
    // falls back to 1.
    if (envelope == nullptr)
        return;

    const float v = vseValueAt (*envelope, position, looped);
    const float target = value.getTargetValue();
    if (v != target || std::isnan (v) || std::isnan (target))
        value.setTargetValue (v);

    if (position == 0.0f)
    {
        jassert (sampleRate > 0.0 && rampSeconds >= 0.0);
        // reset jumps to the current target, so it must come after setTargetValue. At 44100 Hz the
        // amp ramp has 132 steps and the pan ramp 0, so pan changes apply at once.
        value.reset (sampleRate, rampSeconds);
    }
}
}

float QLVSEProcessing::evaluateEnvelope (float& out, float position, std::shared_ptr<QLEnvelope> envelope, bool looped)
{
    jassert (envelope != nullptr);
    out = envelope != nullptr ? vseValueAt (*envelope, position, looped) : 1.0f;
    return out;
}

void QLVSEProcessing::applyPanEnvelope (juce::SmoothedValue<float>& value, float position,
                                        std::shared_ptr<QLEnvelope> envelope, double sampleRate, bool looped)
{
    vseApplySmoothed (value, position, envelope, sampleRate, looped, panRampSeconds);
}

void QLVSEProcessing::applyAmpEnvelope (juce::SmoothedValue<float>& value, float position,
                                        std::shared_ptr<QLEnvelope> envelope, double sampleRate, bool looped)
{
    vseApplySmoothed (value, position, envelope, sampleRate, looped, ampRampSeconds);
}
