/*
 * Splits each channel into low, middle and high bands with two one-pole low-pass filters, then
 * adds the bands back with their own gains. Gains and coefficients are computed afresh from the
 * parameters for each block, so no change flag is needed. Only the two filter states per channel
 * carry over between blocks.
 */
#include "sampler/fx/filters/QLEQ.h"

#include "sampler/fx/dsp/FxParameterValues.h"

#include <algorithm>
#include <cmath>

namespace
{
// Added to both filter states every sample so that they never decay into denormals.
constexpr float eqAntiDenormal = 1.0e-30f;
// The constant is 6 / ln 2, so +6 gives a gain of 2 and -6 gives 0.5.
constexpr float eqDecibelConstant = 8.65617f;   // gain = e^(dB / 8.65617)
}

QLEQ::QLEQ() : QLSamplerProcessor (numEQParameters)
{
    const float defaults[numEQParameters] = { 1.0f, 1.0f, 0.0f, 200.0f, 0.0f, 2000.0f, 0.0f, 0.0f };
    for (int i = 0; i < numEQParameters; ++i)
        parameters[i] = defaults[i];
}

void QLEQ::reset()
{
    for (auto& c : channels)
        c = {};
}

void QLEQ::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&, void*)
{
    processIfEnabled (buffer, parameters[onIndex] < 0.5f);
}

void QLEQ::processUnit (juce::AudioBuffer<float>& buffer)
{
    const double sr = sampleRate;
    if (sr <= 0.0)
        return;

    auto gainOf = [this] (int index) { return std::exp (finiteOr (parameters[index], 0.0f) / eqDecibelConstant); };
    const float low = gainOf (lowIndex), mid = gainOf (midIndex), high = gainOf (highIndex), out = gainOf (outputIndex);
    const float levelIn = finiteOr (parameters[levelInIndex], 1.0f);

    // The two crossovers in either order, each limited to 0 .. the sample rate.
    const double a = std::clamp ((double) finiteOr (parameters[freqLowIndex], 200.0f), 0.0, sr);
    const double b = std::clamp ((double) finiteOr (parameters[freqHighIndex], 2000.0f), 0.0, sr);
    const double twoPi = juce::MathConstants<double>::twoPi;
    // The share of the old state kept per sample: 200 Hz at 48 kHz gives about 0.974. At 0 Hz it
    // is 1, and the filter no longer follows its input.
    const float xL = (float) std::exp (-twoPi * std::min (a, b) / sr);
    const float xH = (float) std::exp (-twoPi * std::max (a, b) / sr);

    const int n = buffer.getNumSamples();
    // Channels beyond maxChannels have no state and pass unchanged.
    const int count = std::min (buffer.getNumChannels(), maxChannels);
    for (int c = 0; c < count; ++c)
    {
        auto& ch = channels[c];
        float* data = buffer.getWritePointer (c);
        for (int i = 0; i < n; ++i)
        {
            const float x = levelIn * data[i];
            ch.low = (1.0f - xL) * x + xL * ch.low + eqAntiDenormal;
            ch.high = (1.0f - xH) * x + xH * ch.high + eqAntiDenormal;
            const float lowBand = ch.low;
            const float highBand = x - ch.high;
            // The middle is whatever the other two leave, so equal gains of 1 return x. With x =
            // 1, a low state of 0.2 and a high state of 0.7, the bands are 0.2, 0.5 and 0.3.
            const float midBand = x - lowBand - highBand;
            data[i] = (midBand * mid + lowBand * low + highBand * high) * out;
        }
    }
}
