#include "sampler/fx/dsp/ParametricBand.h"

#include <algorithm>
#include <cmath>

juce::IIRCoefficients ParametricBand::design (int type, double sr, double f, double q, float g)
{
    // Values no band can use (not finite, or not positive) would leave NaNs in the filters.
    if (! (sr > 0.0) || ! std::isfinite (sr))
        sr = 48000.0;
    if (! (f > 0.0) || ! std::isfinite (f))
        f = 1000.0;
    if (! (q > 0.0) || ! std::isfinite (q))
        q = 1.0;
    if (! (g >= 0.0f) || ! std::isfinite (g))
        g = 1.0f;

    switch (type)
    {
        case lowPass:   return juce::IIRCoefficients::makeLowPass (sr, std::min (f, sr / 2.0));
        case highPass:  return juce::IIRCoefficients::makeHighPass (sr, f);
        case lowShelf:  return juce::IIRCoefficients::makeLowShelf (sr, f, q, g);
        case highShelf: return juce::IIRCoefficients::makeHighShelf (sr, std::min (f, sr / 2.0), q, g);
        default:
            // The peak design divides by the square root of the gain: a gain of 0 (-100 dB and
            // below) is designed as -100 dB, the deepest notch, so the coefficients stay finite.
            return juce::IIRCoefficients::makePeakFilter (sr, f, q, std::max (g, 1.0e-5f));
    }
}

void ParametricBand::updateCoefficients()
{
    coefficients = design (type, sampleRate, frequency, q, gain);
    for (auto& filter : filters)
        filter.setCoefficients (coefficients);
}

void ParametricBand::setGain (float gainFactor)
{
    const juce::SpinLock::ScopedLockType sl (lock);
    gain = gainFactor;
    updateCoefficients();
}

void ParametricBand::setFrequency (double newFrequency)
{
    const juce::SpinLock::ScopedLockType sl (lock);
    frequency = newFrequency;
    updateCoefficients();
}

void ParametricBand::setQ (double newQ)
{
    const juce::SpinLock::ScopedLockType sl (lock);
    q = newQ;
    updateCoefficients();
}

void ParametricBand::setType (int newType)
{
    const juce::SpinLock::ScopedLockType sl (lock);
    type = newType;
    updateCoefficients();
}

void ParametricBand::setSampleRate (double newRate)
{
    const juce::SpinLock::ScopedLockType sl (lock);
    sampleRate = newRate;
    updateCoefficients();
    for (auto& filter : filters)
        filter.reset();
}

void ParametricBand::setEnabled (bool shouldBeEnabled)
{
    const juce::SpinLock::ScopedLockType sl (lock);
    enabled = shouldBeEnabled;
}

void ParametricBand::prepare (double newRate)
{
    {
        const juce::SpinLock::ScopedLockType sl (lock);
        sampleRate = newRate;
        updateCoefficients();
        for (auto& filter : filters)
            filter.reset();
    }
    const juce::SpinLock::ScopedLockType sl (lock);
    updateCoefficients();
}

void ParametricBand::setBlockObserver (BlockObserver newObserver, void* context) noexcept
{
    const juce::SpinLock::ScopedLockType sl (lock);
    observer = newObserver;
    observerContext = context;
}

void ParametricBand::process (juce::AudioBuffer<float>& buffer)
{
    jassert (buffer.getNumChannels() >= 2);
    const juce::SpinLock::ScopedLockType sl (lock);
    if (! enabled)
        return;

    const int channels = std::min (buffer.getNumChannels(), 2);
    for (int c = 0; c < channels; ++c)
        filters[c].processSamples (buffer.getWritePointer (c), buffer.getNumSamples());

    if (observer != nullptr)
        observer (*this, observerContext);
}
