/*
 * Follows peaks with an exponential fall and writes them through pointers the owner supplies.
 * update raises levels from a block's peaks, decay lowers them, and both write the results at
 * once.
 */
#include "sampler/fx/services/VUMeterBank.h"

#include <cmath>

void VUMeterBallistics::setFalloff (float seconds, float sampleRate) noexcept
{
    const float samples = seconds * sampleRate;
    // For 0.5 s at 48000 Hz, 24000 steps together multiply the level by 0.1. A time of 0 gives
    // factor 0, which empties the level at the next decay.
    factor = samples > 0.0f ? std::pow (0.1f, 1.0f / samples) : 0.0f;
}

void VUMeterBallistics::decay (int samples) noexcept
{
    if (samples > 0)
        level *= std::pow (factor, (float) samples);
}

void VUMeterBank::addMeter (int levelIndex, int clipIndex, bool reversed, float falloffSeconds, float sampleRate)
{
    Meter m;
    m.levelIndex = levelIndex;
    m.clipIndex = clipIndex;
    m.reversed = reversed;
    m.ballistics.setFalloff (falloffSeconds, sampleRate);
    meters.push_back (m);
}

void VUMeterBank::write (const Meter& m) noexcept
{
    if (outputs == nullptr)
        return;

    const float level = m.ballistics.getLevel();
    if (juce::isPositiveAndBelow (m.levelIndex, outputCount) && outputs[m.levelIndex] != nullptr)
        *outputs[m.levelIndex] = m.reversed ? 1.0f - level : level;
}

void VUMeterBank::update (const float* peaks) noexcept
{
    // peaks must hold one entry per meter, in the order of the addMeter calls.
    for (size_t i = 0; i < meters.size(); ++i)
    {
        auto& m = meters[i];
        const float peak = std::abs (peaks[i]);
        m.ballistics.feed (peak);

        // The flag is set here but not cleared, so it stays up until something outside the bank
        // resets it.
        if (outputs != nullptr && juce::isPositiveAndBelow (m.clipIndex, outputCount) && outputs[m.clipIndex] != nullptr
            && peak >= 1.0f)
            *outputs[m.clipIndex] = 1.0f;

        write (m);
    }
}

void VUMeterBank::decay (int samples) noexcept
{
    for (auto& m : meters)
        if (m.levelIndex != -1)
        {
            m.ballistics.decay (samples);
            write (m);
        }
}
