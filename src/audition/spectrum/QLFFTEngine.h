#pragma once

#include "QLJuce.h"

#include <vector>

/**
    What a spectrum analysis keeps of its transformed frames. The transform itself is the
    subclass's (kissFFT); the default frame analysis keeps real and imaginary parts, magnitudes,
    phases and a log-frequency spectral centroid per frame for statistics. Owned by the
    QLFFTSpectrum that feeds it; one thread uses it.
*/
class QLFFTEngine
{
public:
    explicit QLFFTEngine (int frameSize);
    virtual ~QLFFTEngine() = default;

    /** Transforms one frame of count samples. */
    virtual void process (const float* samples, int count) = 0;
    /** Keeps what the engine needs of the frame just transformed (in re and im). */
    virtual void analyseFrame (int count);

    /** The magnitude list the bitmap is drawn from, computed from the kept parts when empty. */
    const std::vector<float>& getMagnitudes();

    int frameCount = 0;
    float sampleRate = 0.0f;
    std::vector<float> realParts, imagParts;
    std::vector<double> allMagnitudes;
    std::vector<std::vector<float>> frameMagnitudes, framePhases;
    std::vector<float> frameCentroids;
    std::vector<double> re, im;
    std::vector<float> magnitudes;
};

/** Helpers of the spectrum analysis. */
namespace QLSpectrumMath
{
double decibels (double x);
/** cos (2 pi a / (b - 1)) */
double hannTerm (double a, double b);
/** Red, green and blue interpolated along the colours at position p (0..1). */
juce::Colour rampColour (float position, const juce::Array<juce::Colour>& colours);
}
