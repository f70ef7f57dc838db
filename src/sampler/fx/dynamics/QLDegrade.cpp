/*
 * Reduces the sample rate and bit depth of a stereo block, then smooths and clips it. One counter
 * decides when both channels take a new sample; between refreshes the filter keeps running on the
 * held target. Parameter changes are gathered behind a flag and turned into scale, hold length and
 * filter coefficients at the next block. Preparing clears the counter and the channel states.
 */
#include "sampler/fx/dynamics/QLDegrade.h"

#include "sampler/fx/dsp/FxParameterValues.h"

#include <algorithm>
#include <cmath>

namespace
{
// The two slots no id reaches: the quantiser's make-up gain and the clip level, both in the
// crusher's dB-like control units (gain = 2^(value / 6)).
constexpr float degradeMakeUpControl = 0.0f;
constexpr float degradeClipControl = -0.1f;
constexpr float degradeTiny = 1.0f / 16777216.0f;   // 2^-24
}

QLDegrade::QLDegrade() : QLSamplerProcessor (numDegradeParameters)
{
    for (int i = 0; i < numDegradeParameters; ++i)
        parameters[i] = 0.0f;
    parameters[amountIndex] = 21.0f;
    parameters[depthIndex] = 10.0f;
    parameters[averagingIndex] = 1.0f;
    parameters[postFilterIndex] = 0.95f;
}

int QLDegrade::holdLengthFor (float amount) noexcept
{
    const float a = std::clamp (finiteOr (amount, 21.0f), 0.0f, 100.0f);
    // Amount 0 gives 0, the default 21 gives 1 (e^1.0206 - 1 = 1.77) and 100 gives 128.
    return std::max (0, (int) (std::exp (a * 0.0486f) - 1.0f));
}

void QLDegrade::prepare (double rate, int)
{
    holdCounter = 0;
    for (auto& c : channels)
        c = {};
    // Zero marks a missing rate, for which the filter coefficients are left as they are.
    piOverRate = rate > 0.0 ? (float) (juce::MathConstants<double>::pi / rate) : 0.0f;
    updateParameters();
}

void QLDegrade::updateParameters() noexcept
{
    holdLength = holdLengthFor (parameters[amountIndex]);

    const float depth = std::clamp (finiteOr (parameters[depthIndex], 10.0f), 1.0f, 24.0f);
    // Depth 10 gives 2^9 x 0.5 = 256 steps per unit, so 0.3 becomes 76.8, is truncated to 76 and
    // returns as 0.296875.
    scale = std::pow (2.0f, depth - 1.0f) * 0.5f;
    reciprocalScale = 1.0f / scale;
    makeUp = std::pow (2.0f, degradeMakeUpControl / 6.0f);
    ceiling = std::pow (2.0f, degradeClipControl / 6.0f);

    // 20 Hz .. 20 kHz; kept below the Nyquist frequency, where the design's tan turns negative
    // and the filter would be unstable (a 20 kHz corner at 32 kHz).
    const float control = std::clamp (finiteOr (parameters[postFilterIndex], 0.95f), 0.0f, 1.0f);
    // Control 0 gives 20 Hz and 1 gives 20 kHz, evenly spaced in octaves. The member keeps this
    // value even when the design below uses a lower one.
    cutoff = std::exp (control * 6.90775f + 2.99573f);
    if (piOverRate > 0.0f)
    {
        // The bound is 0.49 of the sample rate, 15680 Hz at 32 kHz.
        const float limited = std::min (cutoff, 0.49f * juce::MathConstants<float>::pi / piOverRate);
        const float k = 1.0f / std::tan (limited * piOverRate);
        // With the 1, 2, 1 feedforward weights in the sample loop, this g gives unity gain at DC:
        // 1 + c1 + c2 equals 4g.
        g = 1.0f / (k * k + 1.31f * k + 1.0f);
        c2 = (k * k - 1.31f * k + 1.0f) * g;
        c1 = 2.0f * (1.0f - k * k) * g;
    }
    dirty = false;
}

void QLDegrade::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&, void*)
{
    processIfEnabled (buffer, parameters[onIndex] < 0.5f);
}

void QLDegrade::processUnit (juce::AudioBuffer<float>& buffer)
{
    jassert (buffer.getNumChannels() >= 2);
    if (buffer.getNumChannels() < 2)
        return;
    if (dirty)
        updateParameters();

    const int n = buffer.getNumSamples();
    float* data[2] = { buffer.getWritePointer (0), buffer.getWritePointer (1) };
    const bool averaging = parameters[averagingIndex] >= 0.5f;
    const float heldGain = makeUp * reciprocalScale;

    for (int i = 0; i < n; ++i)
    {
        // A value lasts holdLength + 1 samples: length 0 refreshes every sample, length 1 every
        // second one.
        const bool refresh = ++holdCounter > holdLength;
        if (refresh)
            holdCounter = 0;

        for (int c = 0; c < 2; ++c)
        {
            auto& ch = channels[c];
            if (refresh)
            {
                const float q = std::trunc (data[c][i] * scale) * heldGain;
                // With 0.5 held and a new 0.25, the target is 0.375. The unaveraged 0.25 is stored
                // afterwards, so each average spans just two values.
                ch.target = averaging ? (ch.held + q) * 0.5f : q;
                ch.held = q;
            }
            const float w = g * ch.target - c2 * ch.w2 - c1 * ch.w1;
            const float y = w + 2.0f * ch.w1 + ch.w2;
            // The older state must be moved first, or w1 would be lost.
            ch.w2 = ch.w1;
            ch.w1 = w;
            // Only the output is clipped; the filter states keep the unclipped signal.
            data[c][i] = std::clamp (y, -ceiling, ceiling);
        }
    }

    for (auto& ch : channels)
    {
        // Tiny leftovers are zeroed once per block so that the recursion does not linger in slow
        // denormal numbers.
        if (std::abs (ch.w1) < degradeTiny)
            ch.w1 = 0.0f;
        if (std::abs (ch.w2) < degradeTiny)
            ch.w2 = 0.0f;
    }
}
