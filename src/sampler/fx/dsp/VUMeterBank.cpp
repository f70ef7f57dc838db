/*
 * Keeps a list of level meters and writes their results through a borrowed table of output
 * pointers. Setup replaces the whole list and stores the table, while meters added singly need a
 * separate call to set it. In use, update feeds value i to meter i and publishes at once, and fall
 * then applies the decay, which shows only at the next update.
 */
#include "sampler/fx/dsp/VUMeterBank.h"

#include "QLJuce.h"

#include <cmath>
#include <cstdlib>

void VUMeterBank::setup (std::initializer_list<Entry> entries, double falloffSeconds, double sampleRate,
                         float* const* outputTable, int numOutputs)
{
    jassert (outputTable != nullptr && numOutputs > 0);
    meters.resize (entries.size());
    size_t i = 0;
    for (const auto& e : entries)
    {
        auto& m = meters[i++];
        m.valueIndex = e.valueIndex;
        m.clipIndex = e.clipIndex;
        m.overCount = 0;
        // The sign carries the direction: -12 makes a reversed meter that writes to output 12.
        m.ballistics.setReversed (e.valueIndex < -1);
        m.ballistics.setFalloff (falloffSeconds, sampleRate);
    }
    setOutputs (outputTable, numOutputs);
}

void VUMeterBank::addMeter (int levelIndex, int clipIndex, bool reversed, float falloffSeconds, float sampleRate)
{
    Meter m;
    m.valueIndex = reversed ? -std::abs (levelIndex) : levelIndex;
    jassert (! reversed || levelIndex > 1);   // outputs 0 and 1 cannot be told apart from "none"
    m.clipIndex = clipIndex;
    m.ballistics.setReversed (reversed);
    m.ballistics.setFalloff (falloffSeconds, sampleRate);
    meters.push_back (m);
}

float* VUMeterBank::outputAt (int index) const noexcept
{
    if (outputs == nullptr || ! juce::isPositiveAndBelow (index, outputCount))
        return nullptr;
    return outputs[index];
}

void VUMeterBank::update (const float* values) noexcept
{
    // The array must hold a value for each meter; a skipped meter still uses up its position.
    for (size_t i = 0; i < meters.size(); ++i)
    {
        auto& m = meters[i];
        float* levelOut = m.valueIndex == -1 ? nullptr : outputAt (std::abs (m.valueIndex));
        float* clipOut = m.clipIndex == -1 ? nullptr : outputAt (m.clipIndex);
        if (levelOut == nullptr && clipOut == nullptr)
            continue;

        auto& b = m.ballistics;
        b.feed (std::abs (values[i]));

        // Counts on the level after feeding, not on the raw value. Exactly 1 restarts the count,
        // and the third update in a row above 1 sets the clip.
        m.overCount = b.level > 1.0f ? m.overCount + 1 : 0;
        if (m.overCount > 2)
            b.clip = 1.0f;

        if (levelOut != nullptr)
            *levelOut = b.level;
        if (clipOut != nullptr)
            *clipOut = b.clip > 0.0f ? 1.0f : 0.0f;
    }
}

void VUMeterBank::fall (int samples) noexcept
{
    if (samples <= 0)
        return;
    for (auto& m : meters)
        if (m.valueIndex != -1)
            m.ballistics.decay ((unsigned int) samples);
}
