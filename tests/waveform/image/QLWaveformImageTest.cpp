#include "QLTestSupport.h"

#include "waveform/image/QLWaveformImage.h"

#include <vector>

namespace
{
const juce::Colour imageTestColour (0xff20c040);

bool imageTestDrawn (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getAlpha() > 0;
}

// Rows of column x that hold any waveform pixel, top to bottom.
std::vector<int> imageTestRows (const juce::Image& image, int x)
{
    std::vector<int> rows;
    for (int y = 0; y < image.getHeight(); ++y)
        if (imageTestDrawn (image, x, y))
            rows.push_back (y);
    return rows;
}

// 10000 bytes, 100 to a column of a 100-pixel picture: zero except byte 99 (the last of column
// 0, carried into column 1), byte 5099 (the last of column 50) and byte 9999.
std::vector<juce::int8> denseImageTestBytes()
{
    std::vector<juce::int8> bytes (10000, 0);
    bytes[99] = 100;
    bytes[5099] = 100;
    bytes[9999] = -100;
    return bytes;
}
}

TEST (QLWaveformImage, FewBytesAreAPolylineWithAPointPerByteClosingOnTheCentreLine)
{
    // 100 bytes across 400 pixels: a point every 4 pixels. Height 64: centre 32, 4 bytes a pixel.
    std::vector<juce::int8> bytes (100, 64);
    bytes[50] = -64;
    const auto image = QLWaveformImage::createImage (bytes.data(), (int) bytes.size(), 400, 64, imageTestColour, 1.0f);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getFormat(), juce::Image::ARGB);

    EXPECT_TRUE (imageTestDrawn (image, 100, 16)) << "byte 25 at x 100, y 32 - 16";
    EXPECT_TRUE (imageTestDrawn (image, 200, 48)) << "byte 50 at x 200, y 32 + 16";
    EXPECT_FALSE (imageTestDrawn (image, 100, 32));
    EXPECT_TRUE (imageTestDrawn (image, 398, 24)) << "the last point at x 396 joins (400, 32)";
    EXPECT_TRUE (imageTestDrawn (image, 0, 24)) << "the line starts at (0, 32)";
    EXPECT_FALSE (imageTestDrawn (image, 300, 60));
}

TEST (QLWaveformImage, DenseBytesAreOneBarPerColumnWithTheCarriedOverByte)
{
    const auto bytes = denseImageTestBytes();

    // Height 20 is written as pixels: centre 10, 20/256 of a pixel per unit.
    const auto small = QLWaveformImage::createImage (bytes.data(), (int) bytes.size(), 100, 20, imageTestColour, 1.0f);
    ASSERT_TRUE (small.isValid());
    const std::vector<int> tall { 2, 3, 4, 5, 6, 7, 8 }, centre { 10 };
    EXPECT_EQ (imageTestRows (small, 0), tall) << "byte 99 is column 0's";
    EXPECT_EQ (imageTestRows (small, 1), tall) << "and carried into column 1";
    EXPECT_EQ (imageTestRows (small, 2), centre) << "a flat column still shows one pixel";
    EXPECT_EQ (imageTestRows (small, 49), centre);
    EXPECT_EQ (imageTestRows (small, 50), tall) << "no drift after 50 columns";
    EXPECT_EQ (imageTestRows (small, 51), tall);
    EXPECT_EQ (imageTestRows (small, 52), centre);
    EXPECT_EQ (imageTestRows (small, 99), (std::vector<int> { 10, 11, 12, 13, 14, 15, 16 }));
    for (int x = 0; x < 100; ++x)
        EXPECT_FALSE (imageTestRows (small, x).empty()) << x;

    // Height 60 draws 2-pixel lines through the renderer with the same grouping.
    const auto large = QLWaveformImage::createImage (bytes.data(), (int) bytes.size(), 100, 60, imageTestColour, 1.0f);
    const int high = 12;   // well above the centre line at 30, below the bars' top at 30 - 23
    for (int x = 0; x < 100; ++x)
    {
        const bool expected = x <= 1 || (x >= 49 && x <= 51);   // a 2-pixel line at x covers x - 1 and x
        EXPECT_EQ (imageTestDrawn (large, x, 30 - high), expected) << x;
    }
}

TEST (QLWaveformImage, GainClipsAtTheEdgesAndMultiChannelPicturesOverlayOneLane)
{
    std::vector<juce::int8> loud (1000);
    for (size_t i = 0; i < loud.size(); ++i)
        loud[i] = (i % 2 == 0) ? 127 : -128;

    const auto small = QLWaveformImage::createImage (loud.data(), (int) loud.size(), 50, 20, imageTestColour, 2.0f);
    for (int x = 0; x < 50; ++x)
        EXPECT_EQ (imageTestRows (small, x).size(), 20u) << "the pixel path clamps to the picture at x " << x;
    const auto large = QLWaveformImage::createImage (loud.data(), (int) loud.size(), 50, 40, imageTestColour, 2.0f);
    EXPECT_TRUE (imageTestDrawn (large, 25, 0));
    EXPECT_TRUE (imageTestDrawn (large, 25, 39));

    // Two channels, one above and one below the centre line, share the whole picture.
    QLWaveformImage::Block up (new juce::MemoryBlock (400)), down (new juce::MemoryBlock (400));
    up->fillWith ((juce::uint8) 64);
    down->fillWith ((juce::uint8) (juce::int8) -64);
    const auto both = QLWaveformImage::createMultiChannelImage ({ up, down }, 100, 20, imageTestColour, 1.0f);
    EXPECT_EQ (imageTestRows (both, 50), (std::vector<int> { 5, 15 }));
    EXPECT_EQ (both.getPixelAt (50, 5), imageTestColour);

    const auto blank = QLWaveformImage::createMultiChannelImage ({}, 10, 10, imageTestColour, 1.0f);
    ASSERT_TRUE (blank.isValid());
    EXPECT_FALSE (imageTestDrawn (blank, 5, 5));

    qltest::LogCapture assertions;
    EXPECT_FALSE (QLWaveformImage::createImage (loud.data(), 0, 10, 10, imageTestColour, 1.0f).isValid());
    juce::Image invalid;
    QLWaveformImage::drawWaveform (loud.data(), 10, invalid, imageTestColour, 1.0f);
}
