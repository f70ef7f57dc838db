/*
 * Checks the conversion of JUCE images to FreeImage bitmaps, scaling to a box or to an exact size,
 * and the loading, saving and encoding of pictures. Two helpers supply most of the pictures: a
 * solid orange one, and one that is blue on the left and transparent on the right, so that one
 * pixel from each half shows whether colour, alpha and orientation survived. Failures are expected
 * as invalid images, null pointers or false, not as exceptions.
 */
#include "widgets/picturecodec/QLFreeImageCodec.h"

#include "ExternalTool.h"
#include "QLTestSupport.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace
{
    // The caller owns the returned bitmap and has to release it with FreeImage_Unload.
    FIBITMAP* solidBitmap (int w, int h)
    {
        // The pixels are not cleared on creation, so the fill below is what gives them defined
        // values.
        juce::Image image (juce::Image::ARGB, w, h, false);
        image.clear (image.getBounds(), juce::Colours::orange);
        return imageToFIBitmap (image);
    }

    // Created cleared, so the columns from w / 2 on stay fully transparent; for a width of 10,
    // columns 0 to 4 are blue.
    juce::Image halfTransparent (int w, int h)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        image.clear ({ 0, 0, w / 2, h }, juce::Colours::blue);
        return image;
    }

    TEST (FreeImageHelpers, BitmapsAreFittedIntoTheBoxKeepingTheirAspect)
    {
        juce::ScopedJuceInitialiser_GUI gui;
        struct Case { int w, h, boxW, boxH, expectedW, expectedH; };
        // The smaller of the two ratios scales both sides. For 1024 x 512 in a 512 box they are
        // 0.5 and 1, so 0.5 wins and gives 512 x 256.
        for (const auto& c : { Case { 512, 300, 512, 512, 512, 300 },    // touches the box: unscaled
                               Case { 300, 300, 512, 512, 512, 512 },    // smaller on both sides: grows
                               Case { 1024, 512, 512, 512, 512, 256 },
                               Case { 512, 1024, 512, 512, 256, 512 },   // as wide as the box, taller
                               Case { 300, 100, 128, 128, 128, 42 } })  // 128 / 3 truncated
        {
            auto* bitmap = solidBitmap (c.w, c.h);
            const auto fitted = scaleFIBitmap (bitmap, c.boxW, c.boxH, FILTER_BILINEAR);
            EXPECT_EQ (fitted.getWidth(), c.expectedW) << c.w << "x" << c.h;
            EXPECT_EQ (fitted.getHeight(), c.expectedH) << c.w << "x" << c.h;
            // Orange has red at 255 and blue at 0, so swapped channels would fail here.
            EXPECT_EQ (fitted.getPixelAt (fitted.getWidth() / 2, fitted.getHeight() / 2).getRed(), 255);
            // Scaling leaves its input alone: the bitmap still belongs to the test after the call,
            // and each round has to free its own.
            FreeImage_Unload (bitmap);

            // The same box through the overload that takes a JUCE image, here one without alpha
            // and with another filter; the width has to come out the same.
            juce::Image source (juce::Image::RGB, c.w, c.h, true);
            EXPECT_EQ (imageToFIBitmap (source, c.boxW, c.boxH, FILTER_LANCZOS3).getWidth(), c.expectedW);
        }
        EXPECT_FALSE (scaleFIBitmap (nullptr, 512, 512, FILTER_BILINEAR).isValid());
        EXPECT_FALSE (imageToFIBitmap (juce::Image(), 512, 512, FILTER_BILINEAR).isValid());
    }

    TEST (FreeImageHelpers, AnImageIsRescaledToExactlyTheSizeAsked)
    {
        juce::ScopedJuceInitialiser_GUI gui;
        // Here the aspect is not kept: 64 x 32 becomes 20 x 50. The seam between blue and
        // transparent moves to column 10, so columns 2 and 18 are far enough away not to be
        // blended by the filter.
        const auto scaled = scaleImage (halfTransparent (64, 32), 20, 50, FILTER_BILINEAR);
        EXPECT_EQ (scaled.getBounds(), juce::Rectangle<int> (0, 0, 20, 50));
        EXPECT_EQ (scaled.getPixelAt (2, 25).getBlue(), 255);
        EXPECT_EQ (scaled.getPixelAt (18, 25).getAlpha(), 0);
        EXPECT_FALSE (scaleImage (juce::Image(), 20, 20, FILTER_BILINEAR).isValid());
    }

    TEST (FreeImageHelpers, PictureFilesAreLoadedAndFittedAndMissingOrBadFilesGiveNull)
    {
        juce::ScopedJuceInitialiser_GUI gui;
        qltest::TempFolder folder;
        const auto png = folder.get().getChildFile ("art.png");
        ASSERT_TRUE (saveImageAsPNG (png, halfTransparent (200, 100)));

        // The 200 x 100 picture is halved to 100 x 50, which puts the seam at column 50. Alpha on
        // the clear side is only required to be below 10, not exactly 0.
        const auto loaded = loadAndScaleImage (png, 100, 100);
        EXPECT_EQ (loaded.getWidth(), 100);
        EXPECT_EQ (loaded.getHeight(), 50);
        EXPECT_EQ (loaded.getPixelAt (10, 25).getBlue(), 255);
        EXPECT_LT (loaded.getPixelAt (90, 25).getAlpha(), 10);

        // The name ends in .png but the content is text, so the extension alone must not be enough
        // to get a picture.
        const auto garbage = folder.get().getChildFile ("garbage.png");
        garbage.replaceWithText ("no picture here");
        EXPECT_FALSE (loadAndScaleImage (garbage, 100, 100).isValid());
        EXPECT_FALSE (loadAndScaleImage (folder.get().getChildFile ("missing.png"), 100, 100).isValid());
    }

    // Formats whose header FreeImage cannot read before the pixels: their size fields are read
    // first, so what fits the bound is shown and what claims more is refused before decoding.
    TEST (FreeImageHelpers, PicturesOfFormatsWithFixedHeadersAreShownUnlessTheyClaimTooMuch)
    {
        juce::ScopedJuceInitialiser_GUI gui;
        qltest::TempFolder folder;
        // Each claim is made twice: as large as the header's fields hold, and just over the
        // bound, where a decoder that allocated as claimed would still succeed and show it.
        struct Case { const char* format; juce::uint32 largest; std::function<void (juce::uint8*, size_t, juce::uint32)> claim; };
        // With `big` the high byte comes first: 0x0102 is written as 01 02, otherwise as 02 01.
        const auto put16 = [] (juce::uint8* p, juce::uint16 v, bool big) { p[big ? 0 : 1] = (juce::uint8) (v >> 8); p[big ? 1 : 0] = (juce::uint8) v; };
        // Writes from the highest byte down: 0x10000 becomes 00 01 00 00 with `big` and 00 00 01
        // 00 without.
        const auto put32 = [] (juce::uint8* p, juce::uint32 v, bool big) { for (int i = 0; i < 4; ++i) p[big ? i : 3 - i] = (juce::uint8) (v >> (24 - 8 * i)); };
        const Case cases[] = {
            { "gif", 0xffff, [&] (juce::uint8* p, size_t, juce::uint32 v) { put16 (p + 6, (juce::uint16) v, false); put16 (p + 8, (juce::uint16) v, false); } },
            { "j2k", 0x10000, [&] (juce::uint8* p, size_t, juce::uint32 v) { put32 (p + 8, v, true); put32 (p + 12, v, true); } },
            { "jp2", 0x10000, [&] (juce::uint8* p, size_t n, juce::uint32 v)
              {
                  // The tag is searched for instead of being assumed at a fixed offset. The tag
                  // and the two fields after it take 12 bytes, so `i + 12 < n` keeps the writes
                  // inside the block, and adding to i avoids the wrap that `n - 12` would have on
                  // a short block.
                  for (size_t i = 0; i + 12 < n; ++i)
                      if (std::memcmp (p + i, "ihdr", 4) == 0)
                          put32 (p + i + 4, v, true), put32 (p + i + 8, v, true);
              } },
            { "dds", 0x10000, [&] (juce::uint8* p, size_t, juce::uint32 v) { put32 (p + 12, v, false); put32 (p + 16, v, false); } },
            { "sgi", 0xffff, [&] (juce::uint8* p, size_t, juce::uint32 v) { put16 (p + 6, (juce::uint16) v, true); put16 (p + 8, (juce::uint16) v, true); } },
            { "pict", 0x7fff, [&] (juce::uint8* p, size_t, juce::uint32 v) { put16 (p + 518, (juce::uint16) v, true); put16 (p + 520, (juce::uint16) v, true); } },
        };
        // The least square side whose pixels pass the bound.
        juce::uint32 overTheBound = 1;
        // The cast makes the product 64 bits wide, so it cannot wrap. A picture exactly at the
        // bound still passes: with a bound of 100 the loop would stop at 11, not 10.
        while ((juce::int64) overTheBound * overTheBound <= maxDecodedPicturePixels)
            ++overTheBound;
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.format);
            const auto file = folder.get().getChildFile (juce::String ("art.") + c.format);
            // Makes a red 8 x 4 picture with one blue pixel at (1, 1). The prefix before the file
            // name picks the format, and DDS is written uncompressed.
            ASSERT_TRUE (qltest::runToolOrFail ({ "convert", "-size", "8x4", "xc:red", "-fill", "blue", "-draw", "point 1,1", "-depth", "8", "-define", "dds:compression=none",
                                                  juce::String (c.format) + ":" + file.getFullPathName() }));
            juce::MemoryBlock bytes;
            ASSERT_TRUE (file.loadFileAsData (bytes));

            // The untouched picture has to decode first; otherwise the refusals below could come
            // from a format that cannot be read at all.
            const auto shown = decodeAndScaleImage (bytes, 8, 4);
            ASSERT_TRUE (shown.isValid());
            EXPECT_EQ (shown.getBounds(), juce::Rectangle<int> (0, 0, 8, 4));
            EXPECT_GT (shown.getPixelAt (5, 3).getRed(), 200);
            // The blue pixel also proves the orientation: flipped vertically it would be in row 2,
            // mirrored in column 6.
            EXPECT_GT (shown.getPixelAt (1, 1).getBlue(), 200);
            EXPECT_EQ (loadAndScaleImage (file, 16, 8).getWidth(), 16);

            for (const auto side : { c.largest, overTheBound })
            {
                // A copy is patched, so each claim starts from the bytes as they were encoded.
                auto claiming = bytes;
                c.claim (static_cast<juce::uint8*> (claiming.getData()), claiming.getSize(), side);
                EXPECT_FALSE (decodeAndScaleImage (claiming, 8, 4).isValid()) << side;
                // The same claim is then made through the file, since loading from disk has to
                // refuse it as decoding from memory does.
                ASSERT_TRUE (file.replaceWithData (claiming.getData(), claiming.getSize()));
                EXPECT_FALSE (loadAndScaleImage (file, 8, 4).isValid()) << side;
            }
        }
    }

    TEST (FreeImageHelpers, SavingOverAnExistingPictureReplacesItWhole)
    {
        juce::ScopedJuceInitialiser_GUI gui;
        qltest::TempFolder folder;
        const auto png = folder.get().getChildFile ("thumb.png");
        ASSERT_TRUE (saveImageAsPNG (png, halfTransparent (300, 300)));
        ASSERT_TRUE (saveImageAsPNG (png, halfTransparent (16, 8)));

        // Appended, the file would be two PNGs and read as the first, larger picture.
        juce::MemoryBlock bytes;
        ASSERT_TRUE (png.loadFileAsData (bytes));
        // Comparing whole files works because the same image encodes to the same bytes.
        const auto expected = imageToPNGData (halfTransparent (16, 8));
        ASSERT_NE (expected, nullptr);
        EXPECT_EQ (bytes, *expected);
        EXPECT_EQ (juce::ImageFileFormat::loadFrom (png).getWidth(), 16);
        EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFiles), 1);   // no temporary left

        // A refused save must leave the earlier file as it was, still 16 wide.
        EXPECT_FALSE (saveImageAsPNG (png, juce::Image()));
        EXPECT_EQ (juce::ImageFileFormat::loadFrom (png).getWidth(), 16);
        // Missing parent folders make the save fail.
        EXPECT_FALSE (saveImageAsPNG (folder.get().getChildFile ("no/such/folder/x.png"), halfTransparent (4, 4)));
    }

    TEST (FreeImageHelpers, EncodersGiveNullForInvalidImagesAndPNGKeepsAlpha)
    {
        juce::ScopedJuceInitialiser_GUI gui;
        EXPECT_EQ (imageToPNGData (juce::Image()), nullptr);
        EXPECT_EQ (imageToJPEGData (juce::Image()), nullptr);

        const auto png = imageToPNGData (halfTransparent (10, 10));
        ASSERT_NE (png, nullptr);
        const auto back = juce::ImageFileFormat::loadFrom (png->getData(), png->getSize());
        EXPECT_EQ (back.getPixelAt (8, 5).getAlpha(), 0);
        EXPECT_EQ (back.getPixelAt (2, 5).getBlue(), 255);

        const auto jpeg = imageToJPEGData (halfTransparent (10, 10));
        ASSERT_NE (jpeg, nullptr);
        const auto opaque = juce::ImageFileFormat::loadFrom (jpeg->getData(), jpeg->getSize());
        // JPEG has no alpha, so the decoded picture either lacks the channel or is opaque where
        // the source was transparent.
        EXPECT_FALSE (opaque.hasAlphaChannel() && opaque.getPixelAt (8, 5).getAlpha() < 255);
    }
}
