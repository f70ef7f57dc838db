/*
 * Keeps a flat parameter array and five filter bands in step. The constructor fills both from one
 * default table, so a parameter read before any change agrees with its band. Later changes arrive
 * through parametersChanged, which forwards one value to one band, and process then runs the bands
 * over the buffer in table order, each on the previous one's result.
 */
#include "sampler/fx/filters/QLHParametric.h"

#include "sampler/fx/dsp/FxParameterValues.h"

#include <cmath>

namespace
{
// Per band: type, then the constructor's gain (dB), frequency (Hz), Q and switch.
struct HParametricBandDefaults
{
    int type;
    float gain, frequency, q, on;
};

constexpr HParametricBandDefaults hparametricDefaults[QLHParametric::numBands] = {
    { ParametricBand::highPass, 0.0f, 60.0f, 1.0f, 1.0f },
    { ParametricBand::lowShelf, 0.0f, 100.0f, 1.0f, 1.0f },
    { ParametricBand::peak, 0.0f, 2000.0f, 1.0f, 1.0f },
    { ParametricBand::highShelf, 0.0f, 8000.0f, 1.0f, 1.0f },
    { ParametricBand::lowPass, 0.0f, 18000.0f, 1.0f, 1.0f },
};
}

float QLHParametric::gainFactorFor (float decibels) noexcept
{
    // 20 dB is a factor of 10: -20 dB gives 0.1 and 0 dB gives 1.
    return decibels <= -100.0f ? 0.0f : std::pow (10.0f, decibels * 0.05f);
}

QLHParametric::QLHParametric() : QLSamplerProcessor (numHParametricParameters)
{
    parameters[onIndex] = 1.0f;
    for (int k = 0; k < numBands; ++k)
    {
        const auto& d = hparametricDefaults[k];
        parameters[4 * k + 1] = d.gain;
        parameters[4 * k + 2] = d.frequency;
        parameters[4 * k + 3] = d.q;
        parameters[4 * k + 4] = d.on;

        auto* band = bands.add (new ParametricBand());
        // A provisional rate for setting up the band; prepare passes the real one on.
        band->setSampleRate (48000.0);
        band->setType (d.type);
        band->setGain (gainFactorFor (d.gain));
        band->setFrequency (d.frequency);
        band->setQ (d.q);
        band->setEnabled (d.on > 0.5f);
    }
}

void QLHParametric::prepare (double rate, int)
{
    for (auto* band : bands)
        band->prepare (rate);
}

void QLHParametric::parametersChanged (int index)
{
    // Index 0 belongs to no band: process reads that switch directly.
    if (bands.size() != numBands || index < 1 || index >= numHParametricParameters)
        return;

    // Index 7 gives k = 1 and remainder 2, the Q of the low shelf.
    const int k = (index - 1) / 4;
    const auto& d = hparametricDefaults[k];
    auto& band = *bands.getUnchecked (k);
    const float value = parameters[index];
    switch ((index - 1) % 4)
    {
        case 0:  band.setGain (gainFactorFor (finiteOr (value, d.gain))); break;
        case 1:  band.setFrequency (finiteOr (value, d.frequency)); break;
        case 2:  band.setQ (finiteOr (value, d.q)); break;
        default: band.setEnabled (finiteOr (value, d.on) > 0.5f); break;
    }
}

void QLHParametric::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&, void*)
{
    if (parameters[onIndex] < 0.5f)
        return;
    jassert (buffer.getNumChannels() >= 2);
    if (buffer.getNumChannels() < 2)
        return;
    for (auto* band : bands)
        band->process (buffer);
}
