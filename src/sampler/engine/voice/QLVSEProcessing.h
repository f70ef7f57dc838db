#pragma once

#include "QLJuce.h"

#include <memory>

class QLEnvelope;

/**
    How a voice follows its timed envelopes ("tseamp", "tsepan", "tsedirection"): the envelope's
    value at the voice's position within it (elapsed time over the envelope's duration), given
    directly or as the target of a smoothed value. At the start of a note (position 0) a smoothed
    value jumps to the envelope's first value; later changes glide over the helper's ramp.
    Audio thread; each call holds its own reference to the envelope.
*/
namespace QLVSEProcessing
{
    constexpr double panRampSeconds = 5.859375e-6;
    constexpr double ampRampSeconds = 0.003;

    /** out = the envelope's value at position (cyclic when looped); returns it. */
    float evaluateEnvelope (float& out, float position, std::shared_ptr<QLEnvelope> envelope, bool looped);

    void applyPanEnvelope (juce::SmoothedValue<float>& value, float position, std::shared_ptr<QLEnvelope> envelope,
                           double sampleRate, bool looped);
    void applyAmpEnvelope (juce::SmoothedValue<float>& value, float position, std::shared_ptr<QLEnvelope> envelope,
                           double sampleRate, bool looped);
}
