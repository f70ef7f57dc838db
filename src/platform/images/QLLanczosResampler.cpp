#include "platform/images/QLLanczosResampler.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr int lanczosLobes = 3;

double lanczosKernel (double x)
{
    x = std::abs (x);
    if (x < 1.0e-9)
        return 1.0;
    if (x >= lanczosLobes)
        return 0.0;
    const double pix = 3.14159265358979323846 * x;
    return lanczosLobes * std::sin (pix) * std::sin (pix / lanczosLobes) / (pix * pix);
}

/** The taps of one axis: for each output position the first source index and its weights. */
struct LanczosTaps
{
    std::vector<int> first;
    std::vector<int> count;
    std::vector<float> weights;
    int stride = 0;
};

LanczosTaps makeLanczosTaps (int sourceSize, int targetSize)
{
    LanczosTaps taps;
    const double scale = (double) sourceSize / (double) targetSize;
    // Shrinking stretches the kernel so that it spans `scale` source pixels per lobe.
    const double stretch = std::max (1.0, scale);
    const double support = lanczosLobes * stretch;
    taps.stride = (int) std::ceil (support * 2.0) + 2;
    taps.first.resize ((size_t) targetSize);
    taps.count.resize ((size_t) targetSize);
    taps.weights.assign ((size_t) targetSize * (size_t) taps.stride, 0.0f);

    for (int i = 0; i < targetSize; ++i)
    {
        const double centre = (i + 0.5) * scale - 0.5;
        int lo = (int) std::ceil (centre - support);
        int hi = (int) std::floor (centre + support);
        lo = std::max (lo, 0);
        hi = std::min (hi, sourceSize - 1);
        if (hi - lo + 1 > taps.stride)
            hi = lo + taps.stride - 1;

        double sum = 0.0;
        float* w = taps.weights.data() + (size_t) i * (size_t) taps.stride;
        for (int j = lo; j <= hi; ++j)
        {
            const double value = lanczosKernel ((j - centre) / stretch);
            w[j - lo] = (float) value;
            sum += value;
        }

        if (std::abs (sum) < 1.0e-12)
        {
            // Cannot happen for a kernel that covers its centre, but never divide by zero.
            lo = std::clamp ((int) std::lround (centre), 0, sourceSize - 1);
            hi = lo;
            w[0] = 1.0f;
            sum = 1.0;
        }

        for (int j = 0; j <= hi - lo; ++j)
            w[j] = (float) (w[j] / sum);

        taps.first[(size_t) i] = lo;
        taps.count[(size_t) i] = hi - lo + 1;
    }
    return taps;
}
}

bool QLLanczosResampler::resample (const std::uint8_t* source, int width, int height, int channels,
                                   std::uint8_t* destination, int newWidth, int newHeight)
{
    if (source == nullptr || destination == nullptr || width <= 0 || height <= 0
        || newWidth <= 0 || newHeight <= 0 || channels < 1 || channels > 4)
        return false;

    const auto across = makeLanczosTaps (width, newWidth);
    const auto down = makeLanczosTaps (height, newHeight);

    // Rows first, into floats so the second pass adds no rounding of its own.
    std::vector<float> rows ((size_t) newWidth * (size_t) height * (size_t) channels);
    for (int y = 0; y < height; ++y)
    {
        const std::uint8_t* in = source + (size_t) y * (size_t) width * (size_t) channels;
        float* out = rows.data() + (size_t) y * (size_t) newWidth * (size_t) channels;
        for (int x = 0; x < newWidth; ++x)
        {
            const float* w = across.weights.data() + (size_t) x * (size_t) across.stride;
            const int first = across.first[(size_t) x];
            const int count = across.count[(size_t) x];
            for (int c = 0; c < channels; ++c)
            {
                float sum = 0.0f;
                for (int k = 0; k < count; ++k)
                    sum += w[k] * (float) in[(size_t) (first + k) * (size_t) channels + (size_t) c];
                out[(size_t) x * (size_t) channels + (size_t) c] = sum;
            }
        }
    }

    const size_t rowLength = (size_t) newWidth * (size_t) channels;
    for (int y = 0; y < newHeight; ++y)
    {
        const float* w = down.weights.data() + (size_t) y * (size_t) down.stride;
        const int first = down.first[(size_t) y];
        const int count = down.count[(size_t) y];
        std::uint8_t* out = destination + (size_t) y * rowLength;
        for (size_t i = 0; i < rowLength; ++i)
        {
            float sum = 0.0f;
            for (int k = 0; k < count; ++k)
                sum += w[k] * rows[(size_t) (first + k) * rowLength + i];
            out[i] = (std::uint8_t) std::clamp ((int) std::lround (sum), 0, 255);
        }
    }
    return true;
}
