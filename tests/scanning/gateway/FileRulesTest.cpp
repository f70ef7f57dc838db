/*
 * Checks which files a scan passes over and what the scanner draws from pictures, split sets and
 * embedded covers. The tests build their input in a temporary folder, from plain sounds to a
 * hand-made EXIF block and iXML chunks, and then ask QLAudioScanner about the paths. The skip
 * rules also depend on the global cantarMode, which a scope guard switches and puts back, so no
 * case leaks into the next. The FLAC test needs the flac and metaflac command line tools.
 */
#include "../ScanningTestSupport.h"

#include "ChunkFileBuilder.h"
#include "ExternalTool.h"

#include "app/preferences/CantarMode.h"
#include "scanning/gateway/MetadataIO.h"
#include "scanning/gateway/QLAudioScanner.h"

namespace
{
// Sets the global cantarMode for one scope. The destructor restores the old value even when a
// failed assertion returns early from the test.
struct ScopedCantarMode
{
    // The initialiser saves the old value before the body overwrites it; saving it in the body
    // after the assignment would restore the wrong mode.
    explicit ScopedCantarMode (bool on) : previous (cantarMode.load())  { cantarMode = on; }
    ~ScopedCantarMode()  { cantarMode = previous; }
    bool previous;
};
}

TEST (FileRulesTest, SkipRulesLetOneFileStandForItsSet)
{
    qltest::TempFolder folder;
    QLMetadataChunkReaders::install();
    for (auto* name : { "pad.L.wav", "pad.R.wav", "hit.A1.wav", "hit.A2.wav", "solo.A2.wav", "._x.wav", ".DS_Store",
                        "Icon", "plain.wav", "scene_1.wav", "scene_2.wav", "take_01.wav", "take_2.wav", "long_1.wav", "long_2.wav" })
        qlscantest::writeWav (folder.child (name), 2000);
    // Written again over the 2000 frame file from the loop. Together with long_2 this pins the
    // limit from both sides: a difference of 999 frames still counts as the same take and is
    // skipped, while 1000 frames makes a file of its own.
    qlscantest::writeWav (folder.child ("scene_2.wav"), 2999);   // 999 frames longer than scene_1
    qlscantest::writeWav (folder.child ("take_2.wav"), 2500);
    qlscantest::writeWav (folder.child ("long_2.wav"), 3000);    // 1000 frames longer than long_1
    // A directory exists but is no sound file, so it must be skipped just as the missing path is.
    folder.child ("sub").createDirectory();

    struct Case { const char* name; bool numberedParts; bool cantar; bool skipped; };
    const Case cases[] = {
        { "pad.R.wav", false, false, true },
        { "pad.L.wav", false, false, false },
        { "hit.A2.wav", true, false, true },
        { "hit.A1.wav", true, false, false },
        { "solo.A2.wav", true, false, false },   // no solo.A1.wav beside it
        { ".DS_Store", false, false, true },
        { "._x.wav", false, false, true },
        { "Icon", false, false, true },
        { "plain.wav", true, true, false },
        { "missing.wav", false, false, true },
        { "sub", false, false, true },
        { "scene_2.wav", false, true, true },
        { "take_2.wav", false, true, true },     // first take found as take_01.wav
        { "long_2.wav", false, true, false },
        { "scene_1.wav", false, true, false },
        { "scene_2.wav", false, false, false },  // "_2" is no channel suffix without cantarMode
    };
    for (auto& c : cases)
    {
        // Lives for one pass of the loop, so each row sees exactly the mode it names.
        ScopedCantarMode mode (c.cantar);
        EXPECT_EQ (QLAudioScanner::shouldSkipFile (folder.child (c.name), c.numberedParts), c.skipped)
            << c.name << " numbered parts " << c.numberedParts << " cantar " << c.cantar;
    }
}

namespace
{
/** A JPEG of the size whose APP1 segment holds an EXIF block with the orientation. */
juce::MemoryBlock jpegWithOrientation (int width, int height, juce::uint16 orientation)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    // Only the left half is painted; the rest stays black from the cleared image, which lets a
    // test tell which way the picture was turned.
    image.clear ({ 0, 0, width / 2, height }, juce::Colours::red);
    juce::MemoryOutputStream jpeg;
    juce::JPEGImageFormat().writeImageToStream (image, jpeg);
    const auto* bytes = static_cast<const juce::uint8*> (jpeg.getData());

    // "Exif\0\0", then a little-endian TIFF header and IFD0 with one SHORT entry (0x0112).
    const juce::uint8 tiff[] = { 'I', 'I', 42, 0, 8, 0, 0, 0,
                                 1, 0,
                                 0x12, 0x01, 3, 0, 1, 0, 0, 0, (juce::uint8) orientation, (juce::uint8) (orientation >> 8), 0, 0,
                                 0, 0, 0, 0 };
    juce::MemoryOutputStream out;
    out.write (bytes, 2);                               // SOI
    // The length counts its own two bytes but not the marker: 2 + 6 + 26 = 34, written high byte
    // first as 00 22. A wrong value would make a reader look for the next segment in the wrong
    // place.
    const int segmentLength = 2 + 6 + (int) sizeof (tiff);
    out.writeByte ((char) 0xff); out.writeByte ((char) 0xe1);
    out.writeByte ((char) (segmentLength >> 8)); out.writeByte ((char) (segmentLength & 0xff));
    out.write ("Exif\0\0", 6);
    out.write (tiff, sizeof (tiff));
    // Everything after the two SOI bytes follows unchanged, so the EXIF segment stands ahead of
    // the segments the encoder wrote.
    out.write (bytes + 2, jpeg.getDataSize() - 2);
    return out.getMemoryBlock();
}

juce::Image pictureOf (const boost::shared_ptr<QLCFDictionary>& record)
{
    // A record without a picture gives a null image, whose width and height are 0, so the size
    // checks fail instead of crashing.
    auto data = record->getData ("Picture");
    return data != nullptr ? juce::ImageFileFormat::loadFrom (data->getData(), data->getSize()) : juce::Image();
}
}

TEST (FileRulesTest, ArtworkFilesBecomeJpegsWhoseLongerSideIs1024)
{
    qltest::TempFolder folder;
    struct Case { int w, h, expectedW, expectedH; };
    // The shorter side follows in proportion: 4000 x 1000 shrinks by 1024 / 4000, giving 1000 *
    // 0.256 = 256. The 100 x 100 case shows that small pictures are enlarged too.
    const Case cases[] = { { 4000, 1000, 1024, 256 }, { 500, 2000, 256, 1024 }, { 100, 100, 1024, 1024 } };
    for (auto& c : cases)
    {
        auto file = qlscantest::writeImage (folder.child ("art" + juce::String (c.w) + ".jpg"), c.w, c.h, juce::Colours::green, false);
        auto record = QLAudioScanner::readArtworkFile (file);
        ASSERT_NE (record, nullptr) << c.w;
        const auto picture = pictureOf (record);
        EXPECT_EQ (picture.getWidth(), c.expectedW);
        EXPECT_EQ (picture.getHeight(), c.expectedH);
        EXPECT_FALSE (record->hasKey ("Orientation"));
    }

    // Only JPEGs give a record; unreadable pictures give none.
    EXPECT_EQ (QLAudioScanner::readArtworkFile (qlscantest::writeImage (folder.child ("a.png"), 300, 300, juce::Colours::blue, true)), nullptr);
    // The name passes for a JPEG, so it is the content that has to be refused here.
    folder.child ("broken.jpg").replaceWithText ("no picture");
    EXPECT_EQ (QLAudioScanner::readArtworkFile (folder.child ("broken.jpg")), nullptr);
}

TEST (FileRulesTest, ExifOrientationSixTurnsTheArtworkUpright)
{
    qltest::TempFolder folder;
    auto file = folder.child ("turned.JPEG");
    // The longer side is 1024 already, so the swapped width and height below come from the turn
    // alone and not from scaling.
    const auto bytes = jpegWithOrientation (1024, 768, 6);
    file.replaceWithData (bytes.getData(), bytes.getSize());

    auto record = QLAudioScanner::readArtworkFile (file);
    ASSERT_NE (record, nullptr);
    EXPECT_EQ (record->getInt ("Orientation"), 6);
    const auto picture = pictureOf (record);
    EXPECT_EQ (picture.getWidth(), 768);
    EXPECT_EQ (picture.getHeight(), 1024);
    // The red left half of the picture is its top half now.
    EXPECT_GT (picture.getPixelAt (384, 200).getRed(), 200);
    // The colours meet at row 512, far from both sampled rows, and the loose bounds leave room for
    // JPEG losses.
    EXPECT_LT (picture.getPixelAt (384, 800).getRed(), 60);
}

namespace
{
// Writes one mono member of a two-file set, with its place in the set and its track name held in
// an iXML chunk.
juce::File writeSplitMember (const juce::File& file, int index, const char* trackName)
{
    const juce::String ixml = "<BWFXML><FILE_SET><TOTAL_FILES>2</TOTAL_FILES><FILE_SET_INDEX>" + juce::String (index)
                              + "</FILE_SET_INDEX></FILE_SET><TRACK_LIST><TRACK><CHANNEL_INDEX>1</CHANNEL_INDEX><NAME>"
                              + trackName + "</NAME></TRACK></TRACK_LIST></BWFXML>";
    const auto bytes = qltest::ChunkFileBuilder::wave()
                           .chunk ("fmt ", qltest::pcmFormat (1, 48000, 16))
                           .chunk ("iXML", ixml)
                           .chunk ("data", qltest::silence (4000))
                           .finish();
    file.replaceWithData (bytes.getData(), bytes.getSize());
    return file;
}
}

TEST (FileRulesTest, SplitSetTrackNamesGatherTheIxmlOfEveryMember)
{
    qltest::TempFolder folder;
    QLMetadataChunkReaders::install();
    const auto left = writeSplitMember (folder.child ("boom.L.wav"), 1, "Boom L");
    writeSplitMember (folder.child ("boom.R.wav"), 2, "Boom R");
    qlscantest::writeWav (folder.child ("plain.wav"), 1000);

    // Only the left file is passed in; the right one is found beside it. Both members give
    // CHANNEL_INDEX 1, so the 2 after "Boom R" cannot be its channel index.
    EXPECT_EQ (QLAudioScanner::getSplitSetTrackNames (left), "Boom L (1),Boom R (2)");
    EXPECT_EQ (QLAudioScanner::getSplitSetTrackNames (folder.child ("plain.wav")), "");
}

TEST (FileRulesTest, AGifCoverEmbeddedInAFlacFileIsItsPicture)
{
    qltest::TempFolder folder;
    QLMetadataChunkReaders::install();
    // A 3 x 2 GIF, red but for a blue pixel at (0, 0) and a green one at (2, 1).
    const juce::MemoryBlock gif ("GIF89a\x03\x00\x02\x00\xf1\x00\x00\xff\x00\x00\x00\xff\x00\x00\x00\xff\x00\x00\x00"
                                 "\x21\xf9\x04\x00\x00\x00\x00\x00,\x00\x00\x00\x00\x03\x00\x02\x00\x00\x02\x03\x14\x0e\x51\x00;", 50);
    const auto cover = folder.child ("cover.gif");
    ASSERT_TRUE (cover.replaceWithData (gif.getData(), gif.getSize()));
    const auto wav = qlscantest::writeWav (folder.child ("take.wav"), 4800);
    const auto flac = folder.child ("take.flac");
    ASSERT_TRUE (qltest::runToolOrFail ({ "flac", "-s", "-o", flac.getFullPathName(), wav.getFullPathName() }));
    // Adds the picture to the FLAC file in place, so the scanner must be opened after this step.
    ASSERT_TRUE (qltest::runToolOrFail ({ "metaflac", "--import-picture-from=" + cover.getFullPathName(), flac.getFullPathName() }));

    QLAudioScanner scanner (flac);
    std::unique_ptr<MetadataIO> io (scanner.openMetadataIODefault (true));
    ASSERT_NE (io, nullptr);
    const auto picture = io->getMetadata()->getData ("Picture");
    ASSERT_NE (picture, nullptr);
    // Compares the bytes, not the pointers: the embedded GIF must come through unconverted, unlike
    // artwork files, which become scaled JPEGs.
    EXPECT_EQ (*picture, gif);
}
