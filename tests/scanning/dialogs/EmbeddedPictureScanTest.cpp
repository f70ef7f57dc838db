// Pictures embedded in the sounds a scan reads: kept as folder pictures are, within a bound in
// bytes and fitted into 512 by 512, judged by what the library file holds (sqlite3) and by the
// stored picture's size (exiftool).
#include "../ScanningTestSupport.h"

#include "ExternalTool.h"

#include "scanning/dialogs/QLFileScannerDialog.h"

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
    const auto padded = qlscantest::writeImage (files.child ("padded.jpg"), 64, 64, juce::Colours::red, false);
    {
        juce::FileOutputStream out (padded);
        ASSERT_TRUE (out.openedOk());
        out.setPosition (padded.getSize());
        const juce::MemoryBlock zeros ((size_t) 1 << 20, true);
        for (int i = 0; i < 200; ++i)
            ASSERT_TRUE (out.write (zeros.getData(), zeros.getSize()));
    }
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
