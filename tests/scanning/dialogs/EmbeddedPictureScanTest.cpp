// Pictures embedded in the sounds a scan reads: kept as folder pictures are, within a bound in
// bytes and fitted into 512 by 512, judged by what the library file holds (sqlite3) and by the
// stored picture's size (exiftool).
#include "../ScanningTestSupport.h"

#include "ExternalTool.h"

#include "scanning/dialogs/QLFileScannerDialog.h"

#include <sys/resource.h>

namespace
{
using EmbeddedPictureScanTest = qlscantest::ImportFixture;

/** A second of sound as an MP3 whose ID3 tag holds the picture file as its front cover. */
juce::File mp3WithCover (const qltest::TempFolder& files, const juce::String& name, const juce::File& picture)
{
    const auto wav = files.child (name + ".wav");
    const auto mp3 = files.child ("Sounds").getChildFile (name + ".mp3");
    mp3.getParentDirectory().createDirectory();
    qltest::runToolOrFail ({ "sox", "-D", "-r", "44100", "-n", "-b", "16", "-c", "1", wav.getFullPathName(), "synth", "1", "sine", "440" });
    qltest::runToolOrFail ({ "lame", "--quiet", wav.getFullPathName(), mp3.getFullPathName() });
    qltest::runToolOrFail ({ "mid3v2", "--picture", picture.getFullPathName() + "::3:image/jpeg", mp3.getFullPathName() });
    wav.deleteFile();
    return mp3;
}

/** A small picture followed by megabytes of zeros that a decoder never reads. */
juce::File paddedPicture (const qltest::TempFolder& files, int megabytes)
{
    const auto padded = qlscantest::writeImage (files.child ("padded.jpg"), 64, 64, juce::Colours::red, false);
    juce::FileOutputStream out (padded);
    EXPECT_TRUE (out.openedOk());
    out.setPosition (padded.getSize());
    const juce::MemoryBlock zeros ((size_t) 1 << 20, true);
    for (int i = 0; i < megabytes; ++i)
        EXPECT_TRUE (out.write (zeros.getData(), zeros.getSize()));
    return padded;
}

/** The most this process has held in memory so far, in bytes. */
juce::int64 peakResidentBytes()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (juce::int64) usage.ru_maxrss * 1024;
}

juce::String sqlite (const juce::File& library, const juce::String& query)
{
    juce::String output;
    qltest::runToolOrFail ({ "sqlite3", library.getFullPathName(), query }, &output);
    return output.trim();
}
}

TEST_F (EmbeddedPictureScanTest, AnEmbeddedPictureIsBoundedAndFittedAsAFolderPictureIs)
{
    // A large picture (3000 x 1500), and a small one followed by 200 MB that a decoder never reads.
    const auto large = qlscantest::writeImage (files.child ("large.jpg"), 3000, 1500, juce::Colours::blue, false);
    const auto padded = paddedPicture (files, 200);
    mp3WithCover (files, "scaled", large);
    const auto huge = mp3WithCover (files, "huge", padded);
    ASSERT_GT (huge.getSize(), (juce::int64) 200 << 20);

    {
        qlscantest::LogViewerCloser closer;
        QLFileScannerDialog dialog (controller.get(), { files.child ("Sounds").getFullPathName() }, false);
        EXPECT_TRUE (dialog.runScan());
    }
    const auto library = support.child ("Databases").getChildFile ("Imports.sqlite");
    controller.reset();

    EXPECT_EQ (sqlite (library, "SELECT count(*) FROM Vorlanmetadata"), "2");
    // One picture, the scaled one; the library stays small.
    EXPECT_EQ (sqlite (library, "SELECT count(*) FROM artwork"), "1");
    EXPECT_LT (library.getSize(), (juce::int64) 4 << 20);
    const auto stored = files.child ("stored.jpg");
    sqlite (library, "SELECT writefile('" + stored.getFullPathName() + "', Picture) FROM artwork");
    juce::String size;
    qltest::runToolOrFail ({ "exiftool", "-s3", "-ImageSize", stored.getFullPathName() }, &size);
    EXPECT_EQ (size.trim(), "512x256");

    EXPECT_TRUE (importLog().contains ("Embedded picture left out, larger than 64 MB")) << importLog();
    EXPECT_TRUE (importLog().contains (huge.getFullPathName())) << importLog();
}

// A tag that says it holds 200 MB (a picture over the bound) is not read whole: the scan holds
// far less than the picture at any moment, says once that the picture was left out, and keeps
// the tag's other fields and the sound's length.
TEST_F (EmbeddedPictureScanTest, ATagOverTheBoundIsReadWithoutItsPictureAndKeepsItsOtherFields)
{
    const auto huge = mp3WithCover (files, "huge", paddedPicture (files, 200));
    qltest::runToolOrFail ({ "mid3v2", "--song", "Harbour horn", "--artist", "Quay crew", huge.getFullPathName() });
    ASSERT_GT (huge.getSize(), (juce::int64) 200 << 20);

    const auto before = peakResidentBytes();
    {
        qlscantest::LogViewerCloser closer;
        QLFileScannerDialog dialog (controller.get(), { files.child ("Sounds").getFullPathName() }, false);
        EXPECT_TRUE (dialog.runScan());
    }
    const auto grown = peakResidentBytes() - before;
    std::cout << "peak resident memory grew by " << (grown >> 20) << " MB during the scan" << std::endl;
    EXPECT_LT (grown, (juce::int64) 100 << 20) << "the 200 MB tag was read whole";

    const auto library = support.child ("Databases").getChildFile ("Imports.sqlite");
    controller.reset();
    EXPECT_EQ (sqlite (library, "SELECT TrackTitle FROM Vorlanmetadata"), "Harbour horn");
    EXPECT_EQ (sqlite (library, "SELECT TotalFrames FROM Vorlanmetadata"), "44100");   // the second lame encoded
    EXPECT_EQ (sqlite (library, "SELECT count(*) FROM artwork"), "0");
    const auto log = importLog();
    int lines = 0;
    for (const auto& line : juce::StringArray::fromLines (log))
        lines += line.contains ("Embedded picture left out, larger than 64 MB") && line.contains (huge.getFullPathName()) ? 1 : 0;
    EXPECT_EQ (lines, 1) << log;
}

// An embedded picture that decodes to none is left out as a folder picture that decodes to none
// is: the record keeps no bytes that show nothing, and the folder's picture takes its place.
TEST_F (EmbeddedPictureScanTest, AnEmbeddedPictureThatDoesNotDecodeGivesWayToTheFolderPicture)
{
    const auto notAPicture = files.child ("broken.jpg");
    ASSERT_TRUE (notAPicture.replaceWithText ("these bytes were never a picture"));
    mp3WithCover (files, "broken", notAPicture);
    const auto cover = qlscantest::writeImage (files.child ("Sounds").getChildFile ("cover.png"), 200, 100, juce::Colours::green, true);

    {
        qlscantest::LogViewerCloser closer;
        QLFileScannerDialog dialog (controller.get(), { files.child ("Sounds").getFullPathName() }, false);
        EXPECT_TRUE (dialog.runScan());
    }
    const auto library = support.child ("Databases").getChildFile ("Imports.sqlite");
    controller.reset();

    EXPECT_EQ (sqlite (library, "SELECT count(*) FROM artwork"), "1");
    const auto stored = files.child ("stored.png");
    sqlite (library, "SELECT writefile('" + stored.getFullPathName() + "', Picture) FROM artwork");
    juce::MemoryBlock storedBytes, coverBytes;
    ASSERT_TRUE (stored.loadFileAsData (storedBytes));
    ASSERT_TRUE (cover.loadFileAsData (coverBytes));
    EXPECT_TRUE (storedBytes == coverBytes) << "the folder's picture, byte for byte";
}
