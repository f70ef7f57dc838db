#pragma once

#include <cstdint>

/** High-quality resampling of packed 8-bit pictures (artwork, slot images, spectrum thumbnails).

    A separable windowed-sinc filter (Lanczos, three lobes): every output pixel is a normalised
    weighted sum of the source pixels under the kernel, first along the rows, then down the
    columns. When a picture shrinks, the kernel is widened by the scale factor so that it also
    low-passes the source instead of aliasing it; when it grows, the kernel keeps three lobes.
    Results are rounded and clamped to 0..255. The channels of a pixel are filtered independently
    in the order they lie in memory.

    No state is shared between calls, so any number of threads may resample at once. */
class QLLanczosResampler
{
public:
    /** Resamples a packed source (rows of width x channels bytes, top-down) into a packed
        destination of newWidth x newHeight x channels bytes that the caller provides. Returns
        false, writing nothing, when a size is not positive or channels is not 1 to 4. */
    static bool resample (const std::uint8_t* source, int width, int height, int channels,
                          std::uint8_t* destination, int newWidth, int newHeight);
};
