/*
 * Multiplies a stereo block by a gain read from one-second wavetables. prepare() fetches the
 * tables for its rate from a cache shared by the units, and processUnit() steps through them from
 * a position kept between blocks. Until a prepare has supplied tables, processUnit() leaves the
 * block unchanged.
 */
#include "sampler/fx/modulation/QLStereoRingMod.h"

#include "sampler/fx/dsp/FxParameterValues.h"

#include <cmath>
#include <mutex>

QLStereoRingMod::QLStereoRingMod() : QLSamplerProcessor (numRingModParameters)
{
    parameters[onIndex] = 1.0f;
    parameters[depthIndex] = 2.0f;
    parameters[frequencyIndex] = 20.0f;
    parameters[sineIndex] = 1.0f;
    parameters[triangleIndex] = 0.0f;
    parameters[sawIndex] = 0.0f;
    parameters[squareIndex] = 0.0f;
}

std::shared_ptr<const QLStereoRingMod::Tables> QLStereoRingMod::tablesOfSize (int s)
{
    // Every layer has a unit, and every state the engine restores prepares them all: the tables
    // of the rate last asked for are kept for the next unit rather than computed again.
    static std::mutex lock;
    // One size is kept at a time: asking for another replaces it, while units holding the old
    // tables keep them alive through their own pointers. The lock is held during the build, so a
    // second caller waits for it.
    static std::shared_ptr<const Tables> last;
    const std::lock_guard<std::mutex> guard (lock);
    if (last != nullptr && (int) last->sine.size() == s)
        return last;

    auto made = std::make_shared<Tables>();
    made->sine.resize ((size_t) s);
    made->triangle.resize ((size_t) s);
    made->saw.resize ((size_t) s);
    made->square.resize ((size_t) s);
    const double pi = juce::MathConstants<double>::pi;
    for (int i = 0; i < s; ++i)
    {
        const double t = i * 2.0 * pi / s;
        made->sine[(size_t) i] = (float) std::sin (t);
        // Folds the angle into a triangle: -1 at t = 0, 0 at a quarter turn, 1 at half a turn,
        // then back down.
        made->triangle[(size_t) i] = (float) (std::acos (std::cos (t)) / pi * 2.0 - 1.0);
        made->saw[(size_t) i] = (float) (2 * i - s) / (float) s;
        made->square[(size_t) i] = i < s / 2 ? 1.0f : -1.0f;
    }
    last = made;
    return last;
}

void QLStereoRingMod::prepare (double rate, int)
{
    if ((float) rate == tableRate || rate < 1.0)
        return;

    tableRate = (float) rate;
    const int s = (int) rate;
    tableSize = s;
    // The old position could lie past the end of a shorter table.
    position = 0;
    tables = tablesOfSize (s);
}

void QLStereoRingMod::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&, void*)
{
    processIfEnabled (buffer, ! (parameters[onIndex] >= 0.5f));
}

void QLStereoRingMod::processUnit (juce::AudioBuffer<float>& buffer)
{
    if (buffer.getNumChannels() < 2)
    {
        jassertfalse;   // a stereo unit
        return;
    }
    if (tableSize <= 0 || tables == nullptr)
        return;
    const auto& sine = tables->sine;
    const auto& triangle = tables->triangle;
    const auto& saw = tables->saw;
    const auto& square = tables->square;

    const float w3 = finiteOr (parameters[sineIndex], 1.0f), w4 = finiteOr (parameters[triangleIndex], 0.0f);
    const float w5 = finiteOr (parameters[sawIndex], 0.0f), w6 = finiteOr (parameters[squareIndex], 0.0f);
    // Dividing by the summed absolute weights keeps the mix within -1..1. If all weights are 0, g
    // becomes 1 to avoid dividing by 0, and the gain is a constant 1 - v.
    float g = std::abs (w3) + std::abs (w4) + std::abs (w5) + std::abs (w6);
    if (g == 0.0f || ! std::isfinite (g))
        g = 1.0f;
    const float v = finiteOr (parameters[depthIndex], 2.0f) * 0.5f;

    // Whole hertz; a frequency beyond the table (or below 0) still lands inside it.
    const double hz = juce::jlimit (-1.0e9, 1.0e9, (double) finiteOr (parameters[frequencyIndex], 20.0f));
    // With a table of 44100, 20.7 Hz gives step 20 and -1 Hz gives 44099, which walks backwards.
    // The step stays below tableSize, so one subtraction wraps the position.
    int step = (int) ((long long) hz % tableSize);
    if (step < 0)
        step += tableSize;

    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);
    const int n = buffer.getNumSamples();
    int p = position;
    for (int i = 0; i < n; ++i)
    {
        const float m = (w3 * sine[(size_t) p] + w4 * triangle[(size_t) p] + w5 * saw[(size_t) p] + w6 * square[(size_t) p]) / g;
        // Depth 1 gives v = 0.5 and a gain between 0 and 1; depth 2 swings it between -1 and 1.
        const float gain = 1.0f - v + m * v;
        left[i] *= gain;
        right[i] *= gain;
        p += step;
        if (p >= tableSize)
            p -= tableSize;
    }
    position = p;
}
