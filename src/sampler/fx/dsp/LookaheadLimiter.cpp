#include "sampler/fx/dsp/LookaheadLimiter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

void LookaheadLimiter::setSampleRate (uint32_t rate)
{
    sampleRate = rate;
    overallSize = channels + (int) (0.1 * rate * channels);
    const auto size = (size_t) overallSize;
    if (buffer.size() == size && nextDeltas.size() == size && nextPositions.size() == size)
    {
        // Again at the same rate (every restore prepares every slot): cleared in place, by
        // memset, which no build turns into a loop of a call a sample. Bytes of 0xff are -1.
        std::memset (buffer.data(), 0, size * sizeof (float));
        std::memset (nextDeltas.data(), 0, size * sizeof (float));
        std::memset (nextPositions.data(), 0xff, size * sizeof (int));
    }
    else
    {
        buffer.assign (size, 0.0f);
        nextDeltas.assign (size, 0.0f);
        nextPositions.assign (size, -1);
    }
    position = 0;
    reset();
}

void LookaheadLimiter::setParams (float newLimit, float attackMs, float releaseMs, float newWeight, bool ascOn,
                                  float newAscCoefficient) noexcept
{
    limit = newLimit;
    attack = attackMs * 0.001f;
    release = releaseMs * 0.001f;
    weight = newWeight;
    ascActive = ascOn;
    ascCoefficient = newAscCoefficient;
}

void LookaheadLimiter::reset() noexcept
{
    sanitize = true;
    position = 0;
    const double frames = std::isfinite (attack) ? (double) sampleRate * attack : 0.0;
    bufferSize = (int) (frames * channels) / channels * channels;
    // The window holds at least one frame and never more than the buffer allocated.
    bufferSize = std::clamp (bufferSize, channels, std::max (channels, overallSize / channels * channels));
    if (! nextPositions.empty())
        nextPositions[0] = -1;
    nextIteration = nextLength = 0;
    delta = 0.0f;
    attenuation = 1.0f;
    resetAsc();
}

void LookaheadLimiter::resetAsc() noexcept
{
    ascChanged = true;
    ascCount = 0;
    ascSum = 0.0f;
    ascPosition = position;
}

float LookaheadLimiter::takeAttenuation() noexcept
{
    const float lowest = lowestAttenuation;
    lowestAttenuation = 1.0f;
    return lowest;
}

bool LookaheadLimiter::takeAscEvent() noexcept
{
    const bool event = ascEvent;
    ascEvent = false;
    return event;
}

float LookaheadLimiter::framePeak (int slot) const noexcept
{
    return std::max (std::abs (buffer[(size_t) slot]), std::abs (buffer[(size_t) slot + 1]));
}

void LookaheadLimiter::process (float& left, float& right) noexcept
{
    if (buffer.empty())
        return;

    const float lim = limit * weight;
    const float releaseSamples = (float) sampleRate * release;
    const int bs = bufferSize;

    // 1-2: the new pair enters the window. While the window is being refilled the output is
    // silent; the pairs are kept, so the signal comes back after one attack time.
    buffer[(size_t) position] = left;
    buffer[(size_t) position + 1] = right;
    const float peak = framePeak (position);
    if (ascActive && peak > lim)
    {
        ++ascCount;
        ascSum += peak;
    }

    // 3: plan the ramp that meets this peak as it leaves.
    if (peak > lim)
    {
        const float g = lim / peak;
        const float d = (g - attenuation) / (float) bs * (float) channels;
        const float rd = (1.0f - std::min (1.0f, g)) / releaseSamples;

        if (d < delta)
        {
            nextPositions[0] = position;
            nextPositions[1 % bs] = -1;
            nextDeltas[0] = rd;
            nextLength = 1;
            nextIteration = 0;
            delta = d;
        }
        else
        {
            // The planned points form a convex chain (each slope at least the one before), so
            // the points whose slope the new peak undercuts are the newest ones: walking back
            // from the newest finds the oldest of them, the one the new ramp starts from, in
            // time proportional to the points the new peak replaces.
            int from = -1;
            float fromDelta = 0.0f;
            for (int j = nextIteration + nextLength - 1; j >= nextIteration; --j)
            {
                const int k = j % bs;
                const int s = nextPositions[(size_t) k];
                const int frames = s >= 0 ? ((bs + position - s) % bs) / channels : 0;
                if (frames <= 0)
                    continue;
                const float w = (g - lim / framePeak (s)) / (float) frames;
                if (! (nextDeltas[(size_t) k] > w))
                    break;
                from = j;
                fromDelta = w;
            }

            if (from >= 0)
            {
                nextDeltas[(size_t) (from % bs)] = fromDelta;
                nextLength = from - nextIteration + 1;
                nextPositions[(size_t) ((from + 1) % bs)] = position;
                nextDeltas[(size_t) ((nextIteration + nextLength) % bs)] = rd;
                nextPositions[(size_t) ((nextIteration + nextLength + 1) % bs)] = -1;
                ++nextLength;
            }
        }
    }

    // 4-5: the oldest pair leaves.
    const int outSlot = (position + channels) % bs;
    left = buffer[(size_t) outSlot];
    right = buffer[(size_t) outSlot + 1];
    const float q = std::max (std::abs (left), std::abs (right));

    if (ascPosition == position && ! ascChanged)
        ascPosition = -1;
    if (ascActive && ascPosition == -1 && q > lim)
    {
        ascSum -= q;
        --ascCount;
    }

    // 6: the ramp.
    attenuation += delta;
    left *= attenuation;
    right *= attenuation;

    // 7: a planned point is reached.
    if (outSlot == nextPositions[(size_t) nextIteration])
    {
        if (ascActive)
        {
            float e = (1.0f - attenuation) / releaseSamples;
            if (ascCount > 0 && ascSum > 0.0f)
            {
                float f = lim / (ascCoefficient * ascSum) * (float) ascCount;
                if (attenuation < f)
                {
                    f = (f - attenuation) / releaseSamples;
                    if (f < e / 10.0f)
                        f = e / 10.0f;
                    if (f < e)
                    {
                        ascEvent = true;
                        e = f;
                    }
                }
            }
            delta = e;

            if (nextLength > 1)
            {
                const int s = nextPositions[(size_t) ((nextIteration + 1) % bs)];
                const int frames = s >= 0 ? ((bs + s - outSlot) % bs) / channels : 0;
                if (frames > 0)
                {
                    const float toNext = (lim / framePeak (s) - attenuation) / (float) frames;
                    if (e > toNext)
                        delta = toNext;
                }
            }
        }
        else
        {
            delta = nextDeltas[(size_t) nextIteration];
            if (q > 0.0f)
                attenuation = lim / q;
        }

        --nextLength;
        nextPositions[(size_t) nextIteration] = -1;
        nextIteration = (nextIteration + 1) % bs;
    }

    // 8-11: limits of the gain, then the denormal guard.
    if (attenuation > 1.0f)
    {
        attenuation = 1.0f;
        delta = 0.0f;
        nextIteration = nextLength = 0;
        nextPositions[0] = -1;
    }
    if (sanitize)
        left = right = 0.0f;
    if (attenuation <= 0.0f)
    {
        attenuation = 1.0e-13f;
        delta = 1.0f / releaseSamples;
    }
    else if (attenuation != 1.0f && 1.0f - attenuation < 1.0e-13f)
    {
        attenuation = 1.0f;
    }
    if (delta != 0.0f && std::abs (delta) < 1.0e-14f)
        delta = 0.0f;

    left = (left + 1.0e-18f) - 1.0e-18f;
    right = (right + 1.0e-18f) - 1.0e-18f;

    // 12
    position = (position + channels) % bs;
    ascChanged = false;
    lowestAttenuation = std::min (lowestAttenuation, attenuation);
    if (sanitize && position == 0)
        sanitize = false;
}
