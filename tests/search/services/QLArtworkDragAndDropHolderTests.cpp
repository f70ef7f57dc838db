/*
 * Checks which file drags the artwork holder accepts, then drops a real PNG on it and reads the
 * picture back.
 */
#include "QLTestSupport.h"

#include "search/services/QLArtworkDragAndDropHolder.h"

TEST (QLArtworkDragAndDropHolder, AcceptsOnePictureFileByItsOwnExtension)
{
    QLArtworkDragAndDropHolder holder ("artholder");
    struct Case { juce::StringArray files; bool accepted; };
    // Only one file is taken at a time, and its last extension decides, in capitals or not:
    // "a.png.txt" counts as txt, and a folder's ".png" does not help.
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
        // The block closes the stream, so the PNG is complete on disk before it is dropped.
        juce::FileOutputStream out (file);
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, out));
    }

    QLArtworkDragAndDropHolder holder ("artholder");
    holder.setSize (64, 64);
    EXPECT_FALSE (holder.getArtwork().isValid());
    holder.filesDropped ({ file.getFullPathName() }, 0, 0);
    EXPECT_EQ (holder.getArtwork().getWidth(), 8);

    // A file that cannot be loaded clears the earlier picture.
    holder.filesDropped ({ folder.child ("missing.png").getFullPathName() }, 0, 0);
    EXPECT_FALSE (holder.getArtwork().isValid());

    holder.setSize (8, 8);
    ASSERT_EQ (holder.getNumChildComponents(), 1);
    EXPECT_EQ (holder.getChildComponent (0)->getWidth(), 0);
}
