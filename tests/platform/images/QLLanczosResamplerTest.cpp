/*
 * Runs the resampler on small synthetic pictures whose result is known beforehand: flat colour
 * must stay flat, a band must land at its scaled position, and bad arguments must be refused with
 * a false return.
 */
#include "QLTestSupport.h"

#include "platform/images/QLLanczosResampler.h"

#include <vector>

TEST (QLLanczosResamplerTest, UniformPicturesStayUniformWhenShrunkOrGrown)
{
    struct Case { int w, h, channels, newW, newH; };
    const Case cases[] = { { 400, 100, 3, 100, 25 }, { 37, 19, 4, 300, 151 }, { 4096, 64, 1, 173, 11 }, { 5, 5, 2, 1, 1 } };
    for (auto& c : cases)
    {
        std::vector<std::uint8_t> source ((size_t) (c.w * c.h * c.channels), 0x80);
        // The first channel holds 200 and the others 128, so a resampler that mixed neighbouring
        // channels would miss the tolerance of 1, which leaves room for rounding.
        for (size_t i = 0; i < source.size(); i += (size_t) c.channels)
            source[i] = 200;
        std::vector<std::uint8_t> out ((size_t) (c.newW * c.newH * c.channels), 0);
        ASSERT_TRUE (QLLanczosResampler::resample (source.data(), c.w, c.h, c.channels, out.data(), c.newW, c.newH));
        for (size_t i = 0; i < out.size(); ++i)
            EXPECT_NEAR ((int) out[i], i % (size_t) c.channels == 0 ? 200 : 0x80, 1) << c.w << "x" << c.h << " at " << i;
    }
}

TEST (QLLanczosResamplerTest, AVerticalBandKeepsItsRelativePosition)
{
    // A white band over columns 300..399 of a black 1000-pixel row ends up over 30..39 of 100.
    const int w = 1000, h = 4;
    std::vector<std::uint8_t> source ((size_t) (w * h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 300; x < 400; ++x)
            source[(size_t) (y * w + x)] = 255;
    std::vector<std::uint8_t> out (100 * 2);
    ASSERT_TRUE (QLLanczosResampler::resample (source.data(), w, h, 1, out.data(), 100, 2));
    for (int x = 0; x < 100; ++x)
    {
        // Columns 27 to 32 and 37 to 42 go unchecked, because the filter blends black and white
        // around the band's edges.
        if (x >= 33 && x <= 36)
            EXPECT_GE (out[(size_t) x], 250) << x;
        if (x <= 26 || x >= 43)
            EXPECT_LE (out[(size_t) x], 5) << x;
    }
}

TEST (QLLanczosResamplerTest, RefusesEmptySizesAndUnknownChannelCounts)
{
    std::vector<std::uint8_t> source (16, 1), out (16, 7);
    EXPECT_FALSE (QLLanczosResampler::resample (source.data(), 0, 4, 1, out.data(), 4, 4));
    EXPECT_FALSE (QLLanczosResampler::resample (source.data(), 4, 4, 1, out.data(), 4, 0));
    // Five channels of 2 by 2 would need 20 bytes and the buffers hold 16, so the refusal must
    // come before any pixel is read.
    EXPECT_FALSE (QLLanczosResampler::resample (source.data(), 2, 2, 5, out.data(), 2, 2));
    EXPECT_FALSE (QLLanczosResampler::resample (nullptr, 4, 4, 1, out.data(), 4, 4));
    EXPECT_EQ (out[0], 7);
}
