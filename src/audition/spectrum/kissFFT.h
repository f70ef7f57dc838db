#pragma once

#include "audition/spectrum/QLFFTEngine.h"

#include <kissfft/kissfft.hh>

#include <complex>

/** The spectrum analysis's transform: KISS FFT's forward real transform of one frame size,
    keeping only the parts of the bins below Nyquist.

    The transform is KISS FFT's header-only C++ form, compiled into this library. Its C library
    (libkissfft-float) must not be loaded: the tempo and key detectors' libqm-dsp exports a
    double-precision KISS FFT under the same C names, and in one process every caller of those
    names reached whichever library loaded first, so either the spectrum or the detectors ran
    on the other's number format. */
class kissFFT : public QLFFTEngine
{
public:
    explicit kissFFT (int frameSize);
    ~kissFFT() override;

    void process (const float* samples, int count) override;
    void analyseFrame (int count) override;

private:
    int size;
    kissfft<float> transform;   // the complex transform of half the frame, run as a real one
    std::vector<float> input;
    std::vector<std::complex<float>> output;

    JUCE_DECLARE_NON_COPYABLE (kissFFT)
};
