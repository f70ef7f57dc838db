/*
 * Checks the picture helpers: plain and thumbnail resizing, decoding with scaling into a box, and
 * JPEG encoding. Inputs are built in memory as drawn images, PNG streams or hand-written headers,
 * so the tests need no picture files beside them. Refused input shows up as an invalid image or a
 * null pointer, not as an exception. The oversized cases send the same bytes through the memory
 * entry point and the file entry point, which must agree.
 */
#include "../ScanningTestSupport.h"

#include "widgets/picturecodec/QLFreeImageCodec.h"
#include "widgets/picturecodec/QLImageResizing.h"

namespace
{
// PNG is lossless, so a colour difference seen after decoding comes from the scaling and not from
// this helper.
juce::MemoryBlock pngBytes (int width, int height, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    image.clear (image.getBounds(), colour);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}
}

TEST (ImageServicesTest, ResizeImageKeepsTheFormatAndAUniformColour)
{
    juce::Image rgb (juce::Image::RGB, 200, 100, true);
    rgb.clear (rgb.getBounds(), juce::Colour (0xff336699));
    const auto smaller = resizeImage (rgb, 100, 50);
    EXPECT_EQ (smaller.getFormat(), juce::Image::RGB);
    EXPECT_EQ (smaller.getWidth(), 100);
    EXPECT_EQ (smaller.getHeight(), 50);
    // The first, middle and last pixels are sampled because a filter that mixes in pixels from
    // beyond the border shows at the corners first. One step per channel is left for rounding.
    for (auto [x, y] : { std::pair<int, int> { 0, 0 }, { 50, 25 }, { 99, 49 } })
    {
        const auto pixel = smaller.getPixelAt (x, y);
        EXPECT_NEAR (pixel.getRed(), 0x33, 1);
        EXPECT_NEAR (pixel.getGreen(), 0x66, 1);
        EXPECT_NEAR (pixel.getBlue(), 0x99, 1);
    }
    EXPECT_FALSE (resizeImage ({}, 10, 10).isValid());

    // 4096 * 1024 bytes of one value: shrinking them must give that value back, whatever the
    // weights, so a byte that is off by more than one points to a wrong offset or a wrong sum.
    juce::MemoryBlock spectrum (4096 * 1024, false);
    spectrum.fillWith (0x80);
    auto thumb = resizeToThumbnail (&spectrum);
    ASSERT_NE (thumb, nullptr);
    ASSERT_EQ (thumb->getSize(), 7612u);
    for (size_t i = 0; i < thumb->getSize(); ++i)
        ASSERT_NEAR ((int) static_cast<const juce::uint8*> (thumb->getData())[i], 0x80, 1);
    EXPECT_EQ (resizeToThumbnail (nullptr), nullptr);
}

TEST (ImageServicesTest, DecodeAndScaleFitsPicturesIntoTheBox)
{
    struct Case { int w, h, expectedW, expectedH; };
    // The aspect ratio is kept and small pictures are enlarged too. 300 x 300 grows to 512 x 512,
    // while 512 x 900 is limited by its height: 512 * 512 / 900 = 291.3, cut to 291.
    const Case cases[] = { { 512, 300, 512, 300 }, { 300, 300, 512, 512 }, { 1024, 512, 512, 256 }, { 512, 900, 291, 512 } };
    for (auto& c : cases)
    {
        const auto image = decodeAndScaleImage (pngBytes (c.w, c.h, juce::Colours::orange), 512, 512);
        EXPECT_EQ (image.getWidth(), c.expectedW) << c.w << "x" << c.h;
        EXPECT_EQ (image.getHeight(), c.expectedH) << c.w << "x" << c.h;
        EXPECT_NEAR (image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2).getRed(), juce::Colours::orange.getRed(), 2);
    }

    // The length of 20 leaves out the terminating zero, so the block holds the text alone.
    const juce::MemoryBlock garbage ("not a picture at all", 20);
    EXPECT_FALSE (decodeAndScaleImage (garbage, 512, 512).isValid());
    EXPECT_FALSE (decodeAndScaleImage ({}, 512, 512).isValid());
}

TEST (ImageServicesTest, JpegDataHasNoAlphaAndDecodesBack)
{
    juce::Image image (juce::Image::ARGB, 40, 30, true);
    // The right half stays transparent. JPEG stores no alpha, so those pixels must come back as
    // black.
    image.clear ({ 0, 0, 20, 30 }, juce::Colours::white);
    auto jpeg = imageToJPEGData (image);
    ASSERT_NE (jpeg, nullptr);
    const auto decoded = juce::ImageFileFormat::loadFrom (jpeg->getData(), jpeg->getSize());
    ASSERT_TRUE (decoded.isValid());
    EXPECT_EQ (decoded.getWidth(), 40);
    EXPECT_FALSE (decoded.hasAlphaChannel());
    // The compression is lossy, hence limits instead of exact values. Both samples lie well away
    // from the edge at x = 20, where ringing would disturb them.
    EXPECT_GT (decoded.getPixelAt (5, 5).getRed(), 240);
    EXPECT_LT (decoded.getPixelAt (35, 5).getRed(), 20);
}

// FreeImage allocates the bitmap a header claims: a 118-byte BMP file claiming 8200 x 8200 pixels
// took 200 MB and seconds of scaling (the fuzz target picture_codec found headers claiming
// terabytes). Pictures above the bound are refused before their pixels are read, from memory
// and from a file alike, also of a format whose header FreeImage cannot read alone (GIF: its
// own fields are read).
TEST (ImageServicesTest, PicturesClaimingMorePixelsThanTheBoundAreRefusedBeforeTheirPixelsAreRead)
{
    // Builds a 24-bit BMP by hand; writeInt and writeShort are little-endian, as the format wants.
    // For 4 x 4 the rows need 4 * 12 = 48 bytes, which the 64 bytes of pixel data cover, so that
    // case decodes.
    const auto bmp = [] (juce::uint32 width, juce::uint32 height)
    {
        juce::MemoryOutputStream out;
        out.write ("BM", 2);
        out.writeInt (54 + 64);
        out.writeInt (0);
        out.writeInt (54);                        // pixels start after the headers
        out.writeInt (40);
        out.writeInt ((int) width);
        out.writeInt ((int) height);
        out.writeShort (1);
        out.writeShort (24);
        out.writeRepeatedByte (0, 24);
        out.writeRepeatedByte (0x7f, 64);         // far fewer pixels than claimed
        return out.getMemoryBlock();
    };
    qltest::TempFolder folder;
    // The GIF lengths are given because the strings contain zero bytes. In the last case the
    // screen size still says 1 x 1 and just the image inside claims 65535 x 65535, so a check of
    // the screen size alone would let it through.
    const struct { const char* name; juce::MemoryBlock bytes; bool decodes; } cases[] = {
        { "BMP of 4 x 4", bmp (4, 4), true },
        { "BMP claiming 8200 x 8200", bmp (8200, 8200), false },
        { "BMP claiming 65535 x 65535", bmp (65535, 65535), false },
        { "GIF of 1 x 1", juce::MemoryBlock ("GIF89a\x01\x00\x01\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;", 29), true },
        { "GIF whose image claims 65535 x 65535", juce::MemoryBlock ("GIF89a\x01\x00\x01\x00\x00\x00\x00,\x00\x00\x00\x00\xff\xff\xff\xff\x00\x02\x02\x44\x01\x00;", 29), false },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (decodeAndScaleImage (c.bytes, 64, 64).isValid(), c.decodes) << c.name;
        // The name has no extension, so the format must be recognised from the content. The file
        // is overwritten on each round.
        const auto file = folder.child ("picture");
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        EXPECT_EQ (loadAndScaleImage (file, 64, 64).isValid(), c.decodes) << c.name << " (file)";
    }
}
