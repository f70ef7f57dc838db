/*
 * Delays two channels by a time that a sine keeps changing, which bends their pitch. prepare()
 * sizes the circular lines, and processUnit() works out the phase step and swing once per block,
 * then has processSample() read and write each channel's line. Phase, line and write index belong
 * to the channel and carry over between blocks.
 */
#include "sampler/fx/modulation/QLVibrato.h"

#include "sampler/fx/dsp/FxParameterValues.h"

#include <algorithm>
#include <cmath>

QLVibrato::QLVibrato() : QLSamplerProcessor (numVibratoParameters)
{
    parameters[onIndex] = 0.0f;
    parameters[frequencyIndex] = 2.0f;
    parameters[depthIndex] = 0.5f;
}

void QLVibrato::reset()
{
    for (auto& c : channels)
    {
        c.phase = 0.0f;
        std::fill (c.line.begin(), c.line.end(), 0.0f);
        c.writeIndex = 0;
    }
}

void QLVibrato::prepare (double rate, int)
{
    // At 44100 Hz this is 617 samples, while the swing in processUnit() reaches at most 308.
    lineLength = std::max (4, (int) (rate * 0.007 * 2));
    for (auto& c : channels)
    {
        c.line.resize ((size_t) lineLength + 3, 0.0f);   // what was stored stays until overwritten
        // A shorter line (a lower rate) would leave the kept write index past its end.
        c.writeIndex %= lineLength;
    }
}

// Read at each block, so a new frequency reaches both oscillators, which keep their phase.
float QLVibrato::frequency() const noexcept
{
    // The limit of half the sample rate keeps the phase step at or below pi.
    return std::clamp (finiteOr (parameters[frequencyIndex], 2.0f), 0.0f, (float) (sampleRate * 0.5));
}

void QLVibrato::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&, void*)
{
    processIfEnabled (buffer, parameters[onIndex] < 0.5f);
}

float QLVibrato::processSample (Channel& c, float x, float step, float depthSamples) noexcept
{
    const float twoPi = juce::MathConstants<float>::twoPi;
    const float o = (std::sin (c.phase) + 1.0f) * 0.5f;
    c.phase += step;
    while (c.phase > twoPi)
        c.phase -= twoPi;

    // The interpolated point lies between y[1] and y[2], hence the extra 1. With writeIndex 100
    // and no swing, r is 96: samples 96 to 99 are read and sample 97 comes out, 3 behind the
    // input. The slot about to be written is not needed.
    float r = (float) (c.writeIndex - 1) - (depthSamples * o + 3.0f);
    while (r < 0.0f)
        r += (float) lineLength;
    // A tiny negative r can round to exactly lineLength when wrapped above; this brings it back to
    // 0.
    while (r >= (float) lineLength)
        r -= (float) lineLength;

    const int k = std::min ((int) r, lineLength - 1);
    const float t = r - (float) k;
    const float* y = c.line.data() + k;
    const float c1 = (y[2] - y[0]) * 0.5f;
    const float c2 = y[0] - 2.5f * y[1] + 2.0f * y[2] - 0.5f * y[3];
    const float c3 = 0.5f * (y[3] - y[0]) + 1.5f * (y[1] - y[2]);
    const float out = ((c3 * t + c2) * t + c1) * t + y[1];

    c.line[(size_t) c.writeIndex] = x;
    // A read starting at the last sample runs three places past it, so the first three samples are
    // mirrored there.
    if (c.writeIndex < 3)
        c.line[(size_t) (c.writeIndex + lineLength)] = x;
    if (++c.writeIndex >= lineLength)
        c.writeIndex = 0;
    return out;
}

void QLVibrato::processUnit (juce::AudioBuffer<float>& buffer)
{
    jassert (buffer.getNumChannels() >= 2);
    if (buffer.getNumChannels() < 2 || lineLength == 0 || sampleRate <= 0.0)
        return;

    const float step = frequency() * juce::MathConstants<float>::twoPi / (float) sampleRate;
    const float depth = std::clamp (finiteOr (parameters[depthIndex], 0.5f), 0.0f, 1.0f);
    // At most 7 ms, well inside the 14 ms line.
    const float depthSamples = (float) (int) (sampleRate * 0.007) * depth;

    float* data[2] = { buffer.getWritePointer (0), buffer.getWritePointer (1) };
    const int n = buffer.getNumSamples();
    for (int i = 0; i < n; ++i)
        for (int ch = 0; ch < 2; ++ch)
            data[ch][i] = processSample (channels[ch], data[ch][i], step, depthSamples);
}
