/*
 * Converts samples between floats and left-justified integers, and feeds float audio to format
 * writers. writeBuffer gathers a buffer's channel pointers for writeFloats, which cuts the frames
 * into pieces, has floatsForWriter fill one integer row per channel and hands the rows to the
 * writer. For integer formats the work ends in floatsToIntegers, whose four-at-a-time loop and
 * scalar remainder must round and clip alike, or a sample's value would depend on its position in
 * the block.
 */
#include "foundation/audio/QLSampleConversion.h"

#include <cmath>
#include <cstring>
#include <vector>

#include <emmintrin.h>

namespace
{
// At 16 bits 0.5 becomes 16384 and is returned as 16384 << 16; the shift is done unsigned so that
// a negative step is not left-shifted as a signed value.
inline int qlSampleToInteger (float sample, double scale, double low, double high, int shift) noexcept
{
    double value = (double) sample * scale;
    if (std::isnan (value))
        return 0;
    value = juce::jlimit (low, high, value);
    // Ties to even, as the vector path's conversion rounds in the default mode.
    return (int) ((juce::uint32) (int) std::nearbyint (value) << shift);
}
}

void QLSampleConversion::integersToFloats (const int* source, float* dest, int count) noexcept
{
    juce::FloatVectorOperations::convertFixedToFloat (dest, source, 1.0f / 2147483648.0f, count);
}

void QLSampleConversion::floatsToIntegers (const float* source, int* dest, int count, int bits) noexcept
{
    // Keeps the shift between 0 and 24 whatever depth is passed in.
    bits = juce::jlimit (8, 32, bits);
    const int shift = 32 - bits;
    const double full = std::ldexp (1.0, bits - 1);
    // The range is lopsided: at 16 bits -1.0 gives -32768, while 1.0 scales to 32768 and clips to
    // 32767.
    const double low = -full, high = full - 1.0;

    // Four at a time in double precision, where every product of a float and a power of two is
    // exact, so the one rounding is the conversion's.
    const __m128d scale = _mm_set1_pd (full), lowest = _mm_set1_pd (low), highest = _mm_set1_pd (high);
    const __m128i shiftCount = _mm_cvtsi32_si128 (shift);
    int i = 0;
    for (; i + 4 <= count; i += 4)
    {
        const __m128 x = _mm_loadu_ps (source + i);
        __m128d a = _mm_mul_pd (_mm_cvtps_pd (x), scale);
        __m128d b = _mm_mul_pd (_mm_cvtps_pd (_mm_movehl_ps (x, x)), scale);
        // Not-a-number to 0 first (the ordered compare is false only for it), then clip.
        a = _mm_and_pd (a, _mm_cmpord_pd (a, a));
        b = _mm_and_pd (b, _mm_cmpord_pd (b, b));
        a = _mm_min_pd (_mm_max_pd (a, lowest), highest);
        b = _mm_min_pd (_mm_max_pd (b, lowest), highest);
        // Each conversion leaves its two integers in the low half, so joining the low halves
        // restores source order.
        const __m128i joined = _mm_unpacklo_epi64 (_mm_cvtpd_epi32 (a), _mm_cvtpd_epi32 (b));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (dest + i), _mm_sll_epi32 (joined, shiftCount));
    }
    for (; i < count; ++i)
        dest[i] = qlSampleToInteger (source[i], full, low, high, shift);
}

void QLSampleConversion::floatsForWriter (const juce::AudioFormatWriter& writer, const float* source, int* dest, int count) noexcept
{
    if (writer.isFloatingPoint())
        std::memcpy (dest, source, (size_t) count * sizeof (float));
    else
        floatsToIntegers (source, dest, count, writer.getBitsPerSample());
}

bool QLSampleConversion::writeFloats (juce::AudioFormatWriter& writer, const float* const* channels, int numChannels, int frames)
{
    // With no frames the piece is still 1, the loop below is skipped and the result is true.
    const int piece = juce::jlimit (1, 4096, frames);
    const int writerChannels = juce::jmax (1, writer.getNumChannels());
    std::vector<int> samples ((size_t) writerChannels * (size_t) piece);
    std::vector<const int*> starts ((size_t) writerChannels + 1, nullptr);

    for (int done = 0; done < frames;)
    {
        const int n = juce::jmin (piece, frames - done);
        for (int c = 0; c < writerChannels; ++c)
        {
            // Rows stay piece samples apart even when the last n is shorter: 10000 frames go out
            // as 4096, 4096 and 1808.
            int* to = samples.data() + (size_t) c * (size_t) piece;
            if (c < numChannels && channels[c] != nullptr)
                floatsForWriter (writer, channels[c] + done, to, n);
            else
                std::fill_n (to, n, 0);
            starts[(size_t) c] = to;
        }
        // The format writers read the channel list up to its first null entry.
        starts[(size_t) writerChannels] = nullptr;
        if (! writer.write (starts.data(), n))
            return false;
        done += n;
    }
    return true;
}

bool QLSampleConversion::writeBuffer (juce::AudioFormatWriter& writer, const juce::AudioBuffer<float>& buffer, int start, int frames)
{
    std::vector<const float*> channels;
    // The start frame is applied to the pointers here, so writeFloats counts from 0.
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        channels.push_back (buffer.getReadPointer (c, start));
    return writeFloats (writer, channels.data(), (int) channels.size(), frames);
}

void QLSampleConversion::clearChannels (int* const* dest, int numDest, int offset, int count) noexcept
{
    // A negative count would become a huge size_t in the memset.
    if (count <= 0)
        return;
    for (int ch = 0; ch < numDest; ++ch)
        if (dest[ch] != nullptr)
            std::memset (dest[ch] + offset, 0, sizeof (int) * (size_t) count);
}
