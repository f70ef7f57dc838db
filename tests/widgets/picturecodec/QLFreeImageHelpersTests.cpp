#include "widgets/picturecodec/QLFreeImageCodec.h"

#include "QLTestSupport.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

namespace
{
    FIBITMAP* solidBitmap (int w, int h)
    {
        juce::Image image (juce::Image::ARGB, w, h, false);
        image.clear (image.getBounds(), juce::Colours::orange);
        return imageToFIBitmap (image);
    }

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
            EXPECT_EQ (fitted.getPixelAt (fitted.getWidth() / 2, fitted.getHeight() / 2).getRed(), 255);
            FreeImage_Unload (bitmap);

            juce::Image source (juce::Image::RGB, c.w, c.h, true);
            EXPECT_EQ (imageToFIBitmap (source, c.boxW, c.boxH, FILTER_LANCZOS3).getWidth(), c.expectedW);
        }
        EXPECT_FALSE (scaleFIBitmap (nullptr, 512, 512, FILTER_BILINEAR).isValid());
        EXPECT_FALSE (imageToFIBitmap (juce::Image(), 512, 512, FILTER_BILINEAR).isValid());
    }

    TEST (FreeImageHelpers, AnImageIsRescaledToExactlyTheSizeAsked)
    {
        juce::ScopedJuceInitialiser_GUI gui;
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

        const auto loaded = loadAndScaleImage (png, 100, 100);
        EXPECT_EQ (loaded.getWidth(), 100);
        EXPECT_EQ (loaded.getHeight(), 50);
        EXPECT_EQ (loaded.getPixelAt (10, 25).getBlue(), 255);
        EXPECT_LT (loaded.getPixelAt (90, 25).getAlpha(), 10);

        const auto garbage = folder.get().getChildFile ("garbage.png");
        garbage.replaceWithText ("no picture here");
        EXPECT_FALSE (loadAndScaleImage (garbage, 100, 100).isValid());
        EXPECT_FALSE (loadAndScaleImage (folder.get().getChildFile ("missing.png"), 100, 100).isValid());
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
        const auto expected = imageToPNGData (halfTransparent (16, 8));
        ASSERT_NE (expected, nullptr);
        EXPECT_EQ (bytes, *expected);
        EXPECT_EQ (juce::ImageFileFormat::loadFrom (png).getWidth(), 16);
        EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFiles), 1);   // no temporary left

        EXPECT_FALSE (saveImageAsPNG (png, juce::Image()));
        EXPECT_EQ (juce::ImageFileFormat::loadFrom (png).getWidth(), 16);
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
        EXPECT_FALSE (opaque.hasAlphaChannel() && opaque.getPixelAt (8, 5).getAlpha() < 255);
    }
}
