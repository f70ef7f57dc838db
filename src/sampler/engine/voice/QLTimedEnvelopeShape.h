#pragma once

#include "sampler/engine/parameters/QLEnvelope.h"

#include <algorithm>
#include <memory>

/** What the timed-envelope records of a voice share: how they read their curve and how an
    envelope value becomes a filter cutoff. */
namespace QLTimedEnvelopeShape
{
    constexpr float cutoffCeiling = 15000.0f;
    constexpr float cutoffFloor = 10.0f;

    /** The curve's value at the position; a looping curve reads it cyclically. A missing curve
        reads 1 (as a position outside the curve does). */
    inline float read (const std::shared_ptr<QLEnvelope>& envelope, float position, bool loop)
    {
        if (envelope == nullptr)
            return 1.0f;
        return loop ? envelope->getWrappedValueAt (position) : envelope->getValueAt (position);
    }

    inline float ceilingFor (float sampleRate) noexcept
    {
        return std::min (cutoffCeiling, sampleRate * 0.5f);
    }

    /** ceiling x v^2, within [10 Hz, ceiling]. */
    inline float cutoffFor (float value, float sampleRate) noexcept
    {
        const float ceiling = ceilingFor (sampleRate);
        const float cutoff = ceiling * value * value;
        return std::max (cutoffFloor, std::min (ceiling, cutoff));
    }
}
