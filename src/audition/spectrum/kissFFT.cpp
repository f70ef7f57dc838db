#include "audition/spectrum/kissFFT.h"

#include <algorithm>
#include <cmath>

kissFFT::kissFFT (int frameSize)
    : QLFFTEngine (frameSize),
      size (frameSize),
      config (kiss_fftr_alloc (frameSize, 0, nullptr, nullptr)),
      input ((size_t) frameSize, 0.0f),
      output ((size_t) frameSize)
{
}

kissFFT::~kissFFT()
{
    kiss_fftr_free (config);
}

void kissFFT::process (const float* samples, int count)
{
    if (config == nullptr || count != size)
    {
        jassertfalse;
        return;
    }
    std::copy (samples, samples + count, input.begin());
    kiss_fftr (config, input.data(), output.data());
    ++frameCount;
    for (int i = 0; i < count / 2; ++i)
    {
        re[(size_t) i] = output[(size_t) i].r;
        im[(size_t) i] = output[(size_t) i].i;
    }
    analyseFrame (count);
}

void kissFFT::analyseFrame (int count)
{
    for (int i = 0; i < count / 2; ++i)
        magnitudes.push_back ((float) std::sqrt (re[(size_t) i] * re[(size_t) i] + im[(size_t) i] * im[(size_t) i]));
}
