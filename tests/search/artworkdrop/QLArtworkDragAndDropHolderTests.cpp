/*
 * Checks a drop target that takes one picture file, loads it and hands out the image. A drag is
 * accepted by file name alone, so a file that can't be decoded is noticed only at the drop, which
 * then leaves no artwork and brings the prompt back. The prompt is measured by painting the holder
 * into an empty image and counting the pixels drawn.
 */
#include "QLTestSupport.h"

#include "search/artworkdrop/QLArtworkDragAndDropHolder.h"

TEST (QLArtworkDragAndDropHolder, AcceptsOnePictureFileByItsOwnExtension)
{
    QLArtworkDragAndDropHolder holder ("artholder");
    // The extension is that of the last path component, in either case: "a.png.txt" counts as txt,
    // and "folder.png/picture" has none. Two pictures are refused even if each would do alone.
    struct Case { juce::StringArray files; bool accepted; };
    const Case cases[] = {
        { { "/tmp/a.png" }, true },
        { { "/tmp/COVER.JPG" }, true },
        { { "/tmp/b.jpeg" }, true },
        { { "/tmp/a.png", "/tmp/b.png" }, false },
        { { "/tmp/a.png.txt" }, false },
        { { "/tmp/folder.png/picture" }, false },
        { {}, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (holder.isInterestedInFileDrag (c.files), c.accepted) << c.files.joinIntoString (",");
}

TEST (QLArtworkDragAndDropHolder, ADroppedPictureIsShownAndHandedOut)
{
    qltest::TempFolder folder;
    const auto file = folder.child ("art.png");
    {
        juce::Image picture (juce::Image::RGB, 8, 6, true);
        picture.setPixelAt (1, 1, juce::Colours::red);
        // The enclosing block destroys the stream, so the file is complete before the holder reads
        // it.
        juce::FileOutputStream out (file);
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, out));
    }

    QLArtworkDragAndDropHolder holder ("artholder");
    holder.setSize (64, 64);
    EXPECT_FALSE (holder.getArtwork().isValid());
    holder.filesDropped ({ file.getFullPathName() }, 0, 0);
    EXPECT_EQ (holder.getArtwork().getWidth(), 8);

    // A failed load also drops the picture shown before, rather than keeping the old one.
    holder.filesDropped ({ folder.child ("missing.png").getFullPathName() }, 0, 0);
    EXPECT_FALSE (holder.getArtwork().isValid());

    // A holder this small leaves no room for its child, whose width must then be 0.
    holder.setSize (8, 8);
    ASSERT_EQ (holder.getNumChildComponents(), 1);
    EXPECT_EQ (holder.getChildComponent (0)->getWidth(), 0);
}

namespace
{
/* The pixels the holder itself draws inside its frame: the prompt's, when it shows. */
int promptPixels (QLArtworkDragAndDropHolder& holder)
{
    juce::Image canvas (juce::Image::ARGB, holder.getWidth(), holder.getHeight(), true);
    {
        juce::Graphics g (canvas);
        // Calling paint directly leaves out child components, so only what the holder itself draws
        // is counted.
        holder.paint (g);
    }
    int drawn = 0;
    // Skips 6 pixels on each side to leave out the frame. A 64-pixel holder is scanned from 6 to
    // 57; one of 12 or less always gives 0.
    for (int y = 6; y < holder.getHeight() - 6; ++y)
        for (int x = 6; x < holder.getWidth() - 6; ++x)
            if (canvas.getPixelAt (x, y).getAlpha() > 0)
                ++drawn;
    return drawn;
}
}

TEST (QLArtworkDragAndDropHolder, ThePromptShowsUntilAPictureLoads)
{
    qltest::TempFolder folder;
    const auto corrupt = folder.child ("broken.png");
    ASSERT_TRUE (corrupt.replaceWithText ("not a picture"));
    const auto good = folder.child ("good.JPG");
    {
        juce::Image picture (juce::Image::RGB, 20, 10, true);
        juce::FileOutputStream out (good);
        ASSERT_TRUE (juce::JPEGImageFormat().writeImageToStream (picture, out));
    }

    QLArtworkDragAndDropHolder holder ("artholder");
    holder.setSize (64, 64);
    EXPECT_GT (promptPixels (holder), 0);

    // Accepted despite its contents, since only the name is looked at.
    ASSERT_TRUE (holder.isInterestedInFileDrag ({ corrupt.getFullPathName() }));
    holder.filesDropped ({ corrupt.getFullPathName() }, 0, 0);
    EXPECT_FALSE (holder.getArtwork().isValid());
    EXPECT_GT (promptPixels (holder), 0);

    ASSERT_TRUE (holder.isInterestedInFileDrag ({ good.getFullPathName() }));
    holder.filesDropped ({ good.getFullPathName() }, 0, 0);
    EXPECT_EQ (holder.getArtwork().getWidth(), 20);
    EXPECT_EQ (promptPixels (holder), 0);
}
