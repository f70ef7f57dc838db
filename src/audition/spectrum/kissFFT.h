#pragma once

#include "audition/spectrum/QLFFTEngine.h"

#include <kissfft/kiss_fftr.h>

/** The spectrum analysis's transform: KISS FFT's forward real transform of one frame size,
    keeping only the magnitudes of the bins below Nyquist. */
class kissFFT : public QLFFTEngine
{
public:
    explicit kissFFT (int frameSize);
    ~kissFFT() override;

    void process (const float* samples, int count) override;
    void analyseFrame (int count) override;

private:
    int size;
    kiss_fftr_cfg config = nullptr;
    std::vector<kiss_fft_scalar> input;
    std::vector<kiss_fft_cpx> output;

    JUCE_DECLARE_NON_COPYABLE (kissFFT)
};
