#include "ConversionTestFixtures.h"
#include "../TransferPictureFiles.h"

using namespace conversiontest;

namespace
{
using ConversionPicture = TransferFixture;
}

// A transfer of an MP3 whose record holds the library's 512-pixel copy of its 1200-pixel cover:
// the written file carries the source's own cover byte for byte, and a picture the user gave the
// record is written as it is.
TEST_F (ConversionPicture, ATransferWritesTheSourcesOwnCoverNotTheLibrarysCopyOfIt)
{
    juce::MemoryBlock cover, chosen;
    ASSERT_TRUE (picturetest::writeCover (folders.temp.child ("cover.jpg"), 1200).loadFileAsData (cover));
    ASSERT_TRUE (picturetest::writeCover (folders.temp.child ("chosen.jpg"), 300).loadFileAsData (chosen));
    const auto source = picturetest::writeMp3WithCover (folders.temp.child ("sources/Night Birds.mp3"), folders.temp.child ("cover.jpg"));

    for (const auto* fileType : { "wav", "flac" })
        for (const bool userPicture : { false, true })
        {
            SCOPED_TRACE (juce::String (fileType) + (userPicture ? ", a picture the user chose" : ", the library's copy"));
            auto record = picturetest::libraryRecordOf (source);
            ASSERT_NE (*record->getData ("Picture"), cover);
            if (userPicture)
                record->setData (chosen, "Picture");

            options.setProperty ("fileType", fileType, nullptr);
            auto conversion = std::make_unique<QLFileConversion> (false, options);
            ASSERT_EQ (conversion->setupSound (source.getFullPathName(), record, folders.folderPath(), QLFileConversion::overwrite), "");
            ASSERT_GT (conversion->runAndWait (nullptr), 0);
            ASSERT_EQ (conversion->getTransferredFiles().size(), 1);
            const juce::File written (conversion->getTransferredFiles()[0]);
            // The program keeps a transferred file's picture in its own chunk, which only it reads.
            const auto read = QLAudioScanner (written).getMetadata();
            ASSERT_NE (read, nullptr);
            const auto picture = read->getData ("Picture");
            ASSERT_NE (picture, nullptr);
            EXPECT_TRUE (*picture == (userPicture ? chosen : cover)) << picture->getSize();
        }
}
