/*
 * Turns each transformed frame into magnitudes, phases and a spectral centroid. A subclass's
 * process leaves its result in re and im; analyseFrame reads them and appends to lists that grow
 * over all frames, and getMagnitudes derives the drawing list from those.
 */
#include "audition/spectrum/QLFFTEngine.h"

#include <cmath>

// At least one element is allocated, even for a zero or negative frame size.
QLFFTEngine::QLFFTEngine (int frameSize)
    : re ((size_t) juce::jmax (1, frameSize), 0.0),
      im ((size_t) juce::jmax (1, frameSize), 0.0)
{
}

void QLFFTEngine::analyseFrame (int count)
{
    // Real input has a mirrored upper half, so only the lower one is kept: 1024 bins for 2048
    // samples.
    const int bins = count / 2;
    std::vector<float> mags, phases;
    mags.reserve ((size_t) bins);
    phases.reserve ((size_t) bins);
    for (int i = 0; i < bins; ++i)
    {
        const double m = std::sqrt (re[(size_t) i] * re[(size_t) i] + im[(size_t) i] * im[(size_t) i]);
        allMagnitudes.push_back (m);
        mags.push_back ((float) m);
        realParts.push_back ((float) re[(size_t) i]);
        imagParts.push_back ((float) im[(size_t) i]);
        phases.push_back ((float) std::atan2 (im[(size_t) i], re[(size_t) i]));
    }

    // The centroid over the bins without DC, on a log axis from 10 Hz to 22,050 Hz.
    double weighted = 0.0, total = 0.0;
    for (int j = 1; j < (int) mags.size(); ++j)
    {
        weighted += (double) (j - 1) * mags[(size_t) j];
        total += mags[(size_t) j];
    }
    const double centroid = total > 0.0 ? weighted / total : 0.0;
    const double frequency = count > 0 ? centroid * sampleRate / count : 0.0;
    // Silence gets position 0 instead of the logarithm of zero. A centroid of 100 at 44,100 Hz and
    // 2048 samples is about 2153 Hz, position 0.70; below 10 Hz the position is negative.
    const double position = frequency < 1e-60 ? 0.0
                                              : (std::log10 (frequency) - std::log10 (10.0)) / (std::log10 (22050.0) - std::log10 (10.0));
    frameCentroids.push_back ((float) position);
    frameMagnitudes.push_back (std::move (mags));
    framePhases.push_back (std::move (phases));
}

const std::vector<float>& QLFFTEngine::getMagnitudes()
{
    // A list that is already filled is returned as it stands, so ask after the last frame.
    if (magnitudes.empty())
        for (size_t i = 0; i < realParts.size() && i < imagParts.size(); ++i)
            magnitudes.push_back (std::sqrt (realParts[i] * realParts[i] + imagParts[i] * imagParts[i]));
    return magnitudes;
}

namespace QLSpectrumMath
{
double decibels (double x)
{
    return 20.0 * std::log10 (x);
}

double hannTerm (double a, double b)
{
    return std::cos (2.0 * juce::MathConstants<double>::pi * a / (b - 1.0));
}

// With three colours, position 0.75 scales to 1.5: index 1, halfway between the second and third.
// The early returns for both ends keep index + 1 in range.
juce::Colour rampColour (float position, const juce::Array<juce::Colour>& colours)
{
    if (colours.isEmpty())
        return {};
    const float scaled = position * (float) (colours.size() - 1);
    if (scaled <= 0.0f)
        return colours.getFirst();
    if (scaled >= (float) (colours.size() - 1))
        return colours.getLast();
    const int index = (int) scaled;
    const float t = scaled - (float) index;
    const auto a = colours[index], b = colours[index + 1];
    auto mix = [t] (juce::uint8 x, juce::uint8 y) { return (juce::uint8) juce::roundToInt ((float) x + ((float) y - (float) x) * t); };
    return juce::Colour (mix (a.getRed(), b.getRed()), mix (a.getGreen(), b.getGreen()), mix (a.getBlue(), b.getBlue()));
}
}
