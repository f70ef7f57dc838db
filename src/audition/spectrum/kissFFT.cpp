#include "audition/spectrum/kissFFT.h"

#include <algorithm>
#include <cmath>

kissFFT::kissFFT (int frameSize)
    : QLFFTEngine (frameSize),
      size (frameSize),
      transform ((size_t) juce::jmax (1, frameSize / 2), false),
      input ((size_t) juce::jmax (0, frameSize), 0.0f),
      output ((size_t) juce::jmax (1, frameSize / 2))
{
}

kissFFT::~kissFFT() = default;

void kissFFT::process (const float* samples, int count)
{
    if (count != size || size < 2 || (size & 1) != 0)
    {
        jassertfalse;
        return;
    }
    std::copy (samples, samples + count, input.begin());
    transform.transform_real (input.data(), output.data());
    ++frameCount;
    // The real transform packs the Nyquist bin into the DC bin's imaginary part; the DC bin of a
    // real signal has none.
    for (int i = 0; i < count / 2; ++i)
    {
        re[(size_t) i] = output[(size_t) i].real();
        im[(size_t) i] = i == 0 ? 0.0f : output[(size_t) i].imag();
    }
    analyseFrame (count);
}

void kissFFT::analyseFrame (int count)
{
    for (int i = 0; i < count / 2; ++i)
        magnitudes.push_back ((float) std::sqrt (re[(size_t) i] * re[(size_t) i] + im[(size_t) i] * im[(size_t) i]));
}
