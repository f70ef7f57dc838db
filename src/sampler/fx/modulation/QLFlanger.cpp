/*
 * Writes each channel into a circular delay line and mixes in an interpolated read from a moving
 * distance behind. updateParameters derives the sweep from the parameters and puts the lines back
 * at the centre delay. processSample reads, writes and then moves the delay for the channel's next
 * sample, and processUnit calls it for left and right before advancing the write index they share.
 */
#include "sampler/fx/modulation/QLFlanger.h"

#include "sampler/fx/dsp/FxParameterValues.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int altFlangerZeroSlot = QLFlanger::lineLength + 1;   // read in place of index -1
}

QLFlanger::QLFlanger() : QLSamplerProcessor (numFlangerParameters)
{
    const float defaults[numFlangerParameters] = { 0.0f, 5.0f, 0.5f, 0.0f, 0.01f, 0.5f, 0.0f, 0.0f };
    for (int i = 0; i < numFlangerParameters; ++i)
        parameters[i] = defaults[i];
    constexpr size_t perLine = (size_t) lineLength + 10;
    storage.allocate (perLine * numLines);
    for (size_t i = 0; i < (size_t) numLines; ++i)
        lines[i].buffer = storage.data() + i * perLine;
}

void QLFlanger::prepare (double, int)
{
    writeIndex = 0;
    updateParameters();
}

void QLFlanger::setDelaySamples (Line& line) const noexcept
{
    // The line holds at most 16383 samples behind the write index; the reach of the cubic
    // interpolation stays inside it.
    line.delaySamples = std::clamp (line.delayMs / 1000.0f * (float) sampleRate, 0.0f, (float) (lineLength - 4));
}

void QLFlanger::updateParameters()
{
    centre = std::clamp (finiteOr (parameters[delayIndex], 5.0f), 0.0f, 1000.0f);
    offset = finiteOr (parameters[offsetIndex], 0.0f);
    for (auto& line : lines)
    {
        line.delayMs = centre;
        setDelaySamples (line);
    }

    feedback = finiteOr (parameters[feedbackIndex], 0.0f);
    // A centre of 5 ms and a depth of 0.5 give 4.9 * 0.5 = 2.45, so the triangle runs from 2.55 to
    // 7.45 ms.
    sweep = (centre - 0.1f) * finiteOr (parameters[depthIndex], 0.5f);
    mix = finiteOr (parameters[mixIndex], 0.5f);
    speed = finiteOr (parameters[speedIndex], 0.01f);
    sineMode = finiteOr (parameters[lfoIndex], 0.0f) != 0.0f;
    angle = 0.0f;

    const float rate = sampleRate > 0.0 ? (float) sampleRate : 48000.0f;
    // The sine step is in radians, the triangle step in milliseconds: one triangle cycle covers
    // the sweep four times, centre to top, down to the bottom and back.
    increment = sineMode ? juce::MathConstants<float>::twoPi * speed / rate : 4.0f * sweep * speed / rate;
}

void QLFlanger::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&, void*)
{
    processIfEnabled (buffer, parameters[onIndex] < 0.5f);
}

float QLFlanger::processSample (Line& line, float x) noexcept
{
    float* L = line.buffer;
    // Write index 100 and a delay of 240 samples give -140, which wraps to 16244.
    float b = (float) writeIndex - line.delaySamples;
    if (b < 0.0f)
        b += (float) lineLength;
    // A tiny negative b can round to exactly 16384 after the wrap; the limit keeps k in the line
    // and t becomes 1.
    const int k = std::min ((int) b, lineLength - 1);
    const float t = b - (float) k;

    const float p0 = k - 1 < 0 ? L[altFlangerZeroSlot] : L[k - 1];
    const float p1 = L[k];
    const float p2 = k + 1 >= lineLength ? L[0] : L[k + 1];
    const float p3 = k + 2 >= lineLength ? L[0] : L[k + 2];
    // The cubic passes through p1 at t = 0 and through p2 at t = 1.
    const float y = p1 + t * ((p2 - p0) * 0.5f
                              + t * ((p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3) + t * (1.5f * (p1 - p2) + 0.5f * (p3 - p0))));

    L[writeIndex] = y * feedback + x;
    const float out = (1.0f - mix) * x + mix * y;

    if (sineMode)
    {
        // The sine swings the full width whatever the depth: a centre of 5 covers 0.1 to 9.9 ms.
        line.delayMs = std::sin (offset + angle) * (centre - 0.1f) + centre;
        angle += increment;
        if (angle > juce::MathConstants<float>::twoPi)
            angle = 0.0f;
    }
    else
    {
        line.delayMs += line.rising ? increment : -increment;
        if (line.delayMs >= centre + sweep)
            line.rising = false;
        if (line.delayMs <= centre - sweep)
            line.rising = true;
    }
    setDelaySamples (line);
    return out;
}

void QLFlanger::processUnit (juce::AudioBuffer<float>& buffer)
{
    jassert (buffer.getNumChannels() >= 2);
    if (buffer.getNumChannels() < 2)
        return;

    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);
    const int n = buffer.getNumSamples();
    for (int i = 0; i < n; ++i)
    {
        left[i] = processSample (lines[0], left[i]);
        right[i] = processSample (lines[1], right[i]);
        if (++writeIndex >= lineLength)
            writeIndex = 0;
    }
}
