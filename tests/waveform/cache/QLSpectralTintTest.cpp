/*
 * Checks how spectral values recolour a rendered overview picture without changing its opacity.
 * Single values are first mapped to colours, then arrays are applied to small white pictures,
 * where the start and end fractions select the part of the array that is laid across the columns.
 * When there are more values than columns they are averaged, and when there are fewer they are
 * repeated. Input with nothing to apply must leave the picture as it was.
 */
#include "QLTestSupport.h"

#include "waveform/image/QLSpectralTint.h"

namespace
{
// White pixels make any tint visible, and the empty second row shows whether transparent pixels
// are left alone.
juce::Image tintPicture (int width, juce::uint8 alpha)
{
    juce::Image image (juce::Image::ARGB, width, 2, true);
    for (int x = 0; x < width; ++x)
        image.setPixelAt (x, 0, juce::Colour ((juce::uint8) 0xff, (juce::uint8) 0xff, (juce::uint8) 0xff, alpha));    // row 1 stays transparent
    return image;
}

juce::var tintValues (std::initializer_list<double> list)
{
    juce::Array<juce::var> values;
    for (auto v : list)
        values.add (v);
    return values;
}

TEST (QLSpectralTint, ColoursFollowTheGradientAndKeepOpacity)
{
    // Exactly 0 has a grey of its own outside the gradient. Values below 0 clamp to the orange
    // start and values above 1 to the last colour.
    EXPECT_EQ (QLSpectralTint::tintColour (0.0f, 1.0f).getARGB(), 0xff555555u);
    EXPECT_EQ (QLSpectralTint::tintColour (1.0f, 1.0f).getARGB(), 0xfff5deb3u);
    EXPECT_EQ (QLSpectralTint::tintColour (0.2f, 1.0f).getARGB(), 0xff00008bu);
    EXPECT_EQ (QLSpectralTint::tintColour (2.0f, 1.0f).getARGB(), 0xfff5deb3u);
    EXPECT_EQ (QLSpectralTint::tintColour (-1.0f, 1.0f).getARGB(), 0xffff8c00u);
    // Between ff8c00 at the start and 00008b at 0.2, the midpoint is 127.5, 70 and 69.5, rounded
    // to 80, 46 and 46 in hex.
    EXPECT_EQ (QLSpectralTint::tintColour (0.1f, 1.0f).getARGB(), 0xff804646u);    // halfway orange to dark blue
    EXPECT_EQ (QLSpectralTint::tintColour (0.0f, 0.5f).getAlpha(), 128);

    auto image = tintPicture (4, 0xff);
    QLSpectralTint::tintOverviewImage (image, tintValues ({ 0.0, 0.0, 1.0, 1.0 }), 0.0f, 1.0f);
    EXPECT_EQ (image.getPixelAt (0, 0).getARGB(), 0xff555555u);
    EXPECT_EQ (image.getPixelAt (3, 0).getARGB(), 0xfff5deb3u);
    EXPECT_EQ (image.getPixelAt (0, 1).getARGB(), 0u);    // transparent pixels untouched

    auto faint = tintPicture (2, 0x80);
    QLSpectralTint::tintOverviewImage (faint, tintValues ({ 0.0 }), 0.0f, 1.0f);
    EXPECT_EQ (faint.getPixelAt (0, 0).getAlpha(), 0x80);
    EXPECT_EQ (faint.getPixelAt (1, 0).getAlpha(), 0x80);
    // ARGB pixels are stored premultiplied, so at half opacity the red read back can be off by
    // rounding.
    EXPECT_NEAR (faint.getPixelAt (1, 0).getRed(), 0x55, 2);
}

TEST (QLSpectralTint, SpreadsOrAveragesValuesOverTheColumns)
{
    auto averaged = tintPicture (2, 0xff);
    // Two values fall on each column: (0.0 + 0.4) / 2 = 0.2 and (1.0 + 1.0) / 2 = 1.0.
    QLSpectralTint::tintOverviewImage (averaged, tintValues ({ 0.0, 0.4, 1.0, 1.0 }), 0.0f, 1.0f);
    EXPECT_EQ (averaged.getPixelAt (0, 0).getARGB(), QLSpectralTint::tintColour (0.2f, 1.0f).getARGB());
    EXPECT_EQ (averaged.getPixelAt (1, 0).getARGB(), 0xfff5deb3u);

    auto spread = tintPicture (4, 0xff);
    // The range 0 to 0.5 selects the first two of four values. Columns 0 and 1 take 1.0, columns 2
    // and 3 take 0.0, and the 0.6 entries must not show; the checks sit on both sides of the
    // change.
    QLSpectralTint::tintOverviewImage (spread, tintValues ({ 1.0, 0.0, 0.6, 0.6 }), 0.0f, 0.5f);
    EXPECT_EQ (spread.getPixelAt (1, 0).getARGB(), 0xfff5deb3u);
    EXPECT_EQ (spread.getPixelAt (2, 0).getARGB(), 0xff555555u);

    // An empty array, a range of zero length and a value that is not an array all leave the white
    // pixels in place.
    struct Case { juce::var values; float start, end; };
    for (const auto& c : { Case { tintValues ({}), 0.0f, 1.0f }, Case { tintValues ({ 1.0, 1.0 }), 0.5f, 0.5f },
                           Case { juce::var ("text"), 0.0f, 1.0f } })
    {
        auto untouched = tintPicture (3, 0xff);
        QLSpectralTint::tintOverviewImage (untouched, c.values, c.start, c.end);
        EXPECT_EQ (untouched.getPixelAt (1, 0).getARGB(), 0xffffffffu);
    }
}
}
