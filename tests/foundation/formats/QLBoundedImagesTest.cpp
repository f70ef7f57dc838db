/*
 * Tests that pictures are decoded only if the size in their header stays within a pixel bound, and
 * that those within it look the same as when JUCE decodes them. Small pictures are encoded in
 * memory, and some get a false size written into their header. They then pass through
 * readImageHeaderSize, which only reports the size, and loadBoundedImage, which decodes. The
 * guarded PNG and JPEG readers are also called directly with a bound of the test's choosing, which
 * separates a refusal by the bound from a refusal of damaged data.
 */
#include "QLTestSupport.h"

#include "foundation/formats/QLBoundedImages.h"
#include "widgets/picturecodec/QLGuardedPictureReaders.h"

namespace
{
// The image starts out black with one red pixel at (1, 1), so width and height need to be at least
// 2 for that pixel to fall inside.
juce::MemoryBlock encoded (juce::ImageFileFormat&& format, int width, int height)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    image.setPixelAt (1, 1, juce::Colours::red);
    juce::MemoryOutputStream out;
    EXPECT_TRUE (format.writeImageToStream (image, out));
    return out.getMemoryBlock();
}

/** The picture with its header's size replaced: PNG's IHDR, a JPEG's frame header. */
juce::MemoryBlock claiming (juce::MemoryBlock bytes, juce::uint32 width, juce::uint32 height)
{
    // bytes came in by value, so the caller's picture stays whole and can be reused for other
    // cases.
    auto* p = static_cast<juce::uint8*> (bytes.getData());
    if (p[0] == 0x89)
    {
        // Both numbers are four bytes with the highest first: 100000 is 0x000186A0 and is written
        // as 00 01 86 A0. The checksum that follows is left as it was.
        for (int i = 0; i < 4; ++i)
        {
            p[16 + i] = (juce::uint8) (width >> (24 - 8 * i));
            p[20 + i] = (juce::uint8) (height >> (24 - 8 * i));
        }
        return bytes;
    }
    // The search starts behind the two-byte start marker, and i + 9 < size keeps the last write,
    // p[i + 8], inside the block.
    for (size_t i = 2; i + 9 < bytes.getSize(); ++i)
        if (p[i] == 0xFF && p[i + 1] == 0xC0)
        {
            // Height comes before width here, and each has 16 bits, so larger values would lose
            // their upper part. 60000 is 0xEA60 and is written as EA 60.
            p[i + 5] = (juce::uint8) (height >> 8);
            p[i + 6] = (juce::uint8) height;
            p[i + 7] = (juce::uint8) (width >> 8);
            p[i + 8] = (juce::uint8) width;
            break;
        }
    return bytes;
}
}

TEST (QLBoundedImages, PicturesDecodeOnlyWhenTheirHeaderAnnouncesABoundedSize)
{
    const auto png = encoded (juce::PNGImageFormat(), 5, 3);
    const auto jpeg = encoded (juce::JPEGImageFormat(), 7, 2);
    // Width 4 and height 2 are stored with the low byte first. The literal contains zero bytes, so
    // its length is taken with sizeof, less one for the terminator the compiler adds.
    const char gif[] = "GIF89a\x04\x00\x02\x00\x00\x00\x00";

    // announced is the expected answer of readImageHeaderSize, decodes that of loadBoundedImage.
    // They differ where a header is readable but its picture is absent or too large. Width and
    // height are compared only for announced rows, so the others hold 0. The cut PNG ends after 20
    // bytes, behind the width but before the height.
    struct Case { const char* name; juce::MemoryBlock bytes; int width, height; bool announced, decodes; };
    const Case cases[] = {
        { "png", png, 5, 3, true, true },
        { "jpeg", jpeg, 7, 2, true, true },
        // A header with no image after it.
        { "gif header", juce::MemoryBlock (gif, sizeof (gif) - 1), 4, 2, true, false },
        // 100000 x 100000 pixels would be 40 GB: refused before the decoder allocates.
        { "png claiming 10^10 pixels", claiming (png, 100000, 100000), 100000, 100000, true, false },
        { "jpeg claiming 60000 x 60000", claiming (jpeg, 60000, 60000), 60000, 60000, true, false },
        { "png cut in its header", juce::MemoryBlock (png.getData(), 20), 0, 0, false, false },
        { "not a picture", juce::MemoryBlock ("BM not a png", 12), 0, 0, false, false },
    };

    for (const auto& c : cases)
    {
        // -1 is no row's expected size, so a call that returned true without setting the sizes
        // would be noticed.
        int width = -1, height = -1;
        EXPECT_EQ (readImageHeaderSize (c.bytes.getData(), c.bytes.getSize(), width, height), c.announced) << c.name;
        if (c.announced)
        {
            EXPECT_EQ (width, c.width) << c.name;
            EXPECT_EQ (height, c.height) << c.name;
        }
        const auto image = loadBoundedImage (c.bytes.getData(), c.bytes.getSize());
        EXPECT_EQ (image.isValid(), c.decodes) << c.name;
        if (image.isValid())
            EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (c.width, c.height)) << c.name;
    }

    // The claims above are damaged streams too (a PNG's header checksum no longer matches), which
    // the decoders refuse anyway: whole pictures one pixel over the bound show that the bound
    // itself refuses them.
    for (const auto& [name, bytes, pixels] : { std::tuple { "png", png, 15 }, std::tuple { "jpeg", jpeg, 14 } })
    {
        // The bindings are captured through initialisers because a plain capture of a structured
        // binding is not valid before C++20. name becomes a juce::String so that == compares text
        // and not pointers.
        const auto read = [&bytes = bytes, name = juce::String (name)] (juce::int64 bound)
        {
            return name == "png" ? readGuardedPng (bytes.getData(), bytes.getSize(), bound)
                                 : readGuardedJpeg (bytes.getData(), bytes.getSize(), bound);
        };
        // The bound counts pixels and is inclusive: the 5 x 3 PNG has 15, so 14 refuses it and 15
        // lets it through. For the 7 x 2 JPEG the limits are 13 and 14.
        EXPECT_FALSE (read (pixels - 1).isValid()) << name << " decoded past its bound";
        EXPECT_TRUE (read (pixels).isValid()) << name;
    }

    // The same through a file and a stream.
    qltest::TempFolder folder;
    const auto file = folder.child ("art.png");
    ASSERT_TRUE (file.replaceWithData (png.getData(), png.getSize()));
    EXPECT_TRUE (loadBoundedImage (file).isValid());
    const auto huge = claiming (png, 100000, 100000);
    // The false means that the stream reads huge in place without copying it, so huge has to
    // outlive the stream.
    juce::MemoryInputStream stream (huge, false);
    EXPECT_FALSE (loadBoundedImage (stream).isValid());
    EXPECT_FALSE (loadBoundedImage (folder.child ("missing.png")).isValid());
}

namespace
{
/** A 3 x 2 GIF, red but for a blue pixel at (0, 0) and a green one at (2, 1). */
const juce::MemoryBlock threeByTwoGif ("\x47\x49\x46\x38\x39\x61\x03\x00\x02\x00\xf1\x00\x00\xff\x00\x00\x00\xff\x00\x00\x00"
                                       "\xff\x00\x00\x00\x21\xf9\x04\x00\x00\x00\x00\x00\x2c\x00\x00\x00\x00\x03\x00"
                                       "\x02\x00\x00\x02\x03\x14\x0e\x51\x00\x3b", 50);

// The sizes are asserted first because the loops run over expected and read actual at the same
// positions. A failed ASSERT leaves only this helper; the calling test goes on.
void expectSamePixels (const juce::Image& actual, const juce::Image& expected, const char* name)
{
    ASSERT_EQ (actual.getBounds(), expected.getBounds()) << name;
    EXPECT_EQ (actual.getFormat(), expected.getFormat()) << name;
    for (int y = 0; y < expected.getHeight(); ++y)
        for (int x = 0; x < expected.getWidth(); ++x)
            EXPECT_EQ (actual.getPixelAt (x, y).getARGB(), expected.getPixelAt (x, y).getARGB()) << name << " at " << x << ", " << y;
}
}

TEST (QLBoundedImages, ValidPicturesDecodeAsTheFrameworkDecodesThemAndGifsShow)
{
    // Both pictures vary in every direction, so swapped channels, rows or columns would show. The
    // factors keep the values within a byte: 8 * 28 is 224 and 8 * 4 * 6 is 192. In the
    // translucent picture alpha rises from 0 in column 0 to 250 in column 5.
    juce::Image opaque (juce::Image::RGB, 9, 5, true), translucent (juce::Image::ARGB, 6, 4, true);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 9; ++x)
            opaque.setPixelAt (x, y, juce::Colour ((juce::uint8) (x * 28), (juce::uint8) (y * 50), (juce::uint8) (x * y * 6)));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            translucent.setPixelAt (x, y, juce::Colour ((juce::uint8) (x * 40), (juce::uint8) 200, (juce::uint8) (y * 60), (juce::uint8) (x * 50)));

    auto encode = [] (juce::ImageFileFormat&& format, const juce::Image& image)
    {
        juce::MemoryOutputStream out;
        EXPECT_TRUE (format.writeImageToStream (image, out));
        return out.getMemoryBlock();
    };
    const auto pngOpaque = encode (juce::PNGImageFormat(), opaque);
    const auto pngTranslucent = encode (juce::PNGImageFormat(), translucent);
    const auto jpeg = encode (juce::JPEGImageFormat(), opaque);
    // The reference is JUCE's own decoding of the same bytes, not the source image, because JPEG
    // is lossy and its pixels would not match the source exactly. The label is chosen by comparing
    // addresses.
    for (const auto* bytes : { &pngOpaque, &pngTranslucent, &jpeg })
        expectSamePixels (loadBoundedImage (bytes->getData(), bytes->getSize()),
                          juce::ImageFileFormat::loadFrom (bytes->getData(), bytes->getSize()),
                          bytes == &jpeg ? "jpeg" : bytes == &pngOpaque ? "opaque png" : "translucent png");

    // The GIF is checked against fixed colours: the two odd pixels in opposite corners reveal a
    // flipped or shifted picture, and two red neighbours confirm the background.
    const auto gif = loadBoundedImage (threeByTwoGif.getData(), threeByTwoGif.getSize());
    ASSERT_EQ (gif.getBounds(), juce::Rectangle<int> (3, 2));
    EXPECT_EQ (gif.getPixelAt (0, 0).getARGB(), 0xff0000ffu);
    EXPECT_EQ (gif.getPixelAt (2, 1).getARGB(), 0xff00ff00u);
    EXPECT_EQ (gif.getPixelAt (1, 0).getARGB(), 0xffff0000u);
    EXPECT_EQ (gif.getPixelAt (0, 1).getARGB(), 0xffff0000u);
}
