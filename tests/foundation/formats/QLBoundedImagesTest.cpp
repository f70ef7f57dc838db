#include "QLTestSupport.h"

#include "foundation/formats/QLBoundedImages.h"

namespace
{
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
    auto* p = static_cast<juce::uint8*> (bytes.getData());
    if (p[0] == 0x89)
    {
        for (int i = 0; i < 4; ++i)
        {
            p[16 + i] = (juce::uint8) (width >> (24 - 8 * i));
            p[20 + i] = (juce::uint8) (height >> (24 - 8 * i));
        }
        return bytes;
    }
    for (size_t i = 2; i + 9 < bytes.getSize(); ++i)
        if (p[i] == 0xFF && p[i + 1] == 0xC0)
        {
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
    const char gif[] = "GIF89a\x04\x00\x02\x00\x00\x00\x00";

    struct Case { const char* name; juce::MemoryBlock bytes; int width, height; bool announced, decodes; };
    const Case cases[] = {
        { "png", png, 5, 3, true, true },
        { "jpeg", jpeg, 7, 2, true, true },
        // GIFs are never handed to the framework's reader.
        { "gif header", juce::MemoryBlock (gif, sizeof (gif) - 1), 4, 2, true, false },
        // 100000 x 100000 pixels would be 40 GB: refused before the decoder allocates.
        { "png claiming 10^10 pixels", claiming (png, 100000, 100000), 100000, 100000, true, false },
        { "jpeg claiming 60000 x 60000", claiming (jpeg, 60000, 60000), 60000, 60000, true, false },
        { "png cut in its header", juce::MemoryBlock (png.getData(), 20), 0, 0, false, false },
        { "not a picture", juce::MemoryBlock ("BM not a png", 12), 0, 0, false, false },
    };

    for (const auto& c : cases)
    {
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

    // The same through a file and a stream.
    qltest::TempFolder folder;
    const auto file = folder.child ("art.png");
    ASSERT_TRUE (file.replaceWithData (png.getData(), png.getSize()));
    EXPECT_TRUE (loadBoundedImage (file).isValid());
    const auto huge = claiming (png, 100000, 100000);
    juce::MemoryInputStream stream (huge, false);
    EXPECT_FALSE (loadBoundedImage (stream).isValid());
    EXPECT_FALSE (loadBoundedImage (folder.child ("missing.png")).isValid());
}
