/*
 * Checks the ID3 tag class and the writer built on it by making tags, storing them and reading
 * them back. The first two tests stay in memory: a tag is rendered to a block and parsed into a
 * second object. The others write short silent MP3 files in a temporary folder, through the
 * writer, the scanning gateway or the embedder, and judge the result with a newly opened reader.
 * The last one makes the write fail. Reading back through a fresh object matters, since the object
 * that set a frame would show it even if nothing had reached the file.
 */
#include "QLTestSupport.h"
#include "Mp3FileBuilder.h"

#include "foundation/formats/QLXMP.h"
#include "foundation/values/QLCFDictionary.h"
#include "metadata/id3/ID3LibImpl.h"
#include "metadata/id3/ID3Writer.h"
#include "metadata/QLMetadataChunkReaders.h"
#include "metadata/id3/TagLibID3Reader.h"
#include "scanning/gateway/QLAudioScanner.h"

#include <id3/tag.h>

#include <boost/make_shared.hpp>

namespace
{
// Encodes the same cleared 2 by 2 image each time, so a test can call it again to get the bytes it
// expects instead of keeping a copy.
juce::MemoryBlock id3TestPng()
{
    juce::Image image (juce::Image::RGB, 2, 2, true);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

/** A user text frame (TXXX) with a description, in the encoding given. */
void id3TestUserText (ID3_Tag& tag, const char* description, const char* text, bool unicode)
{
    // The tag takes ownership in AttachFrame, which is why nothing here deletes the frame.
    auto* frame = new ID3_Frame (ID3FID_USERTEXT);
    frame->GetField (ID3FN_DESCRIPTION)->Set (description);
    auto* field = frame->GetField (ID3FN_TEXT);
    if (unicode)
    {
        // The field needs its encoding before it is given 16-bit units. The frame's separate
        // encoding field must agree, because that is what tells a reader of the rendered tag how
        // to take the text.
        field->SetEncoding (ID3TE_UTF16);
        frame->GetField (ID3FN_TEXTENC)->Set ((uint32) ID3TE_UTF16);
        // Works for ASCII only: each byte becomes one unit, so "0" (0x30) becomes 0x3000, which a
        // little-endian machine stores as 00 30. A multi-byte UTF-8 character would fall apart
        // into several units.
        std::vector<unicode_t> units;
        for (auto* p = text; *p != 0; ++p)
            units.push_back ((unicode_t) (((unsigned) (unsigned char) *p) << 8));   // big-endian units
        // Set receives a bare pointer with no length, so the text has to end in a zero unit.
        units.push_back (0);
        field->Set (units.data());
    }
    else
    {
        field->Set (text);
    }
    tag.AttachFrame (frame);
}

// GoogleTest builds a new fixture for each test, so the set-up calls in the constructor run
// repeatedly within one process. The plain TEST cases above the fixture's own tests run without
// them.
struct Mp3WriterFixture : ::testing::Test
{
    Mp3WriterFixture()
    {
        QLXMP::initialise();
        QLMetadataChunkReaders::install();
    }

    /** The file's frames after writing the record (keys and values as texts) through the writer. */
    ID3LibImpl& write (const juce::String& name, std::initializer_list<std::pair<const char*, juce::var>> values,
                       const std::function<void (ID3LibImpl&)>& before = {})
    {
        const auto file = qltest::writeSilentMp3 (temp.child (name), 20);
        if (before)
        {
            // Frames that should already be in the file go in through a separate object, whose
            // scope ends before the writer opens the same file.
            ID3LibImpl existing (file);
            before (existing);
            existing.requestUpdate();
        }
        {
            ID3Writer<ID3LibImpl> writer (file, "MP3 ");
            // The pairs hold key then value, while setVar takes the value first.
            for (auto& v : values)
                writer.getMetadata()->setVar (v.second, v.first);
            writer.writeMetadata (false, true);
        }
        // Replaces the reader from the previous call, so a reference returned earlier by write
        // dangles once write is called again.
        result = std::make_unique<ID3LibImpl> (file);
        return *result;
    }

    qltest::TempFolder temp;
    // Declared after the folder and therefore destroyed first, while the file it was opened on
    // still exists.
    std::unique_ptr<ID3LibImpl> result;
};

TEST (ID3LibTag, GenreTextRulesAndTheRenderedTag)
{
    ID3LibImpl tag;
    // A tag without frames renders to null, not to an empty block.
    EXPECT_EQ (nullptr, tag.renderTag());

    // A genre name from the ID3v1 list is stored as its number in brackets. The match is
    // case-sensitive, so "rock" below stays plain text.
    tag.setGenre ("Rock", false);
    EXPECT_EQ ("(17)", tag.getFrameText (ID3FID_CONTENTTYPE));
    tag.setGenre ("rock", false);
    EXPECT_EQ ("rock", tag.getFrameText (ID3FID_CONTENTTYPE));

    // Curly quotes, an en dash and an ellipsis: with the last argument false they become plain
    // characters, the ellipsis growing to three dots; with true they are kept.
    const juce::String curly = juce::CharPointer_UTF8 ("\xe2\x80\x9cIt\xe2\x80\x99s\xe2\x80\x9d \xe2\x80\x93 done\xe2\x80\xa6");
    tag.setTextFrame (ID3FID_TITLE, curly, false);
    EXPECT_EQ ("\"It's\" - done...", tag.getFrameText (ID3FID_TITLE));
    tag.setTextFrame (ID3FID_TITLE, curly, true);
    EXPECT_EQ (curly, tag.getFrameText (ID3FID_TITLE));
    // Empty text removes the frame instead of storing an empty one.
    tag.setTextFrame (ID3FID_TITLE, {}, false);
    EXPECT_EQ (0, tag.countFrames (ID3FID_TITLE));

    tag.setFrontCover (id3TestPng());
    ASSERT_NE (nullptr, tag.getFrontCover());
    EXPECT_EQ (id3TestPng(), *tag.getFrontCover());
    // Bytes that are no image also take away the cover set just before.
    tag.setFrontCover (juce::MemoryBlock ("not an image", 12));
    EXPECT_EQ (nullptr, tag.getFrontCover());

    tag.setBinaryFrame (ID3FID_GENERALOBJECT, "one", 3, "first");
    tag.setBinaryFrame (ID3FID_GENERALOBJECT, "two", 3, "second");
    // Objects are told apart by description: this one replaces "one" under "first", so two frames
    // remain, not three.
    tag.setBinaryFrame (ID3FID_GENERALOBJECT, "new", 3, "first");
    EXPECT_EQ (2, tag.countFrames (ID3FID_GENERALOBJECT));

    const auto rendered = tag.renderTag();
    ASSERT_NE (nullptr, rendered);
    EXPECT_EQ (0, std::memcmp (rendered->getData(), "ID3\x03", 4));
    ID3LibImpl parsed;
    parsed.parseTag (*rendered);
    EXPECT_EQ ("rock", parsed.getGenre());
}

TEST (ID3LibTag, ValueTreeKeepsTheFirstFrameAndDropsItunesBookkeeping)
{
    {
        // Two title frames need id3lib directly: setTextFrame would replace the first.
        ID3_Tag raw;
        auto* first = new ID3_Frame (ID3FID_TITLE);
        first->GetField (ID3FN_TEXT)->Set ("first");
        raw.AttachFrame (first);
        auto* title = new ID3_Frame (ID3FID_TITLE);
        title->GetField (ID3FN_TEXT)->Set ("second");
        raw.AttachFrame (title);
        id3TestUserText (raw, "iTunNORM", "0000", true);
        id3TestUserText (raw, "iTunes_CDDB_1", "single", false);
        // Render fills a buffer supplied by the caller, hence the spare room. The block is then
        // cut to the length Render returns, so that no padding is parsed as part of the tag.
        auto block = std::make_shared<juce::MemoryBlock> (raw.Size() + 100, true);
        block->setSize (raw.Render (static_cast<uchar*> (block->getData()), ID3TT_ID3V2));

        ID3LibImpl combined;
        combined.parseTag (*block);
        const auto tree = combined.toValueTree();
        EXPECT_EQ ("first", tree.getProperty ("TIT2").toString());
        EXPECT_FALSE (tree.hasProperty ("TXXX"));

        // The same description that was dropped above survives when its text is UTF-16, whereas
        // iTunNORM was dropped although it was UTF-16.
        ID3_Tag unicodeCddb;
        id3TestUserText (unicodeCddb, "iTunes_CDDB_1", "kept", true);
        auto bytes = std::make_shared<juce::MemoryBlock> (unicodeCddb.Size() + 100, true);
        bytes->setSize (unicodeCddb.Render (static_cast<uchar*> (bytes->getData()), ID3TT_ID3V2));
        ID3LibImpl withUnicode;
        withUnicode.parseTag (*bytes);
        EXPECT_EQ ("kept", withUnicode.toValueTree().getProperty ("TXXX").toString());
    }
}

TEST_F (Mp3WriterFixture, RecordFieldsGoToTheirFramesByTheWritingRules)
{
    auto& a = write ("a.mp3", { { "Artist", "" }, { "Library", "Lib" }, { "Composer", "Comp" }, { "BPM", "120.5" },
                                { "Source", "CD12/05" }, { "_Time", 61 }, { "Lyrics", "   " } },
                     [] (ID3LibImpl& tag) { tag.setTextFrame (ID3FID_UNSYNCEDLYRICS, "old words", false); });
    // An empty Artist falls back to Library, and with no title given the file name without its
    // extension serves.
    EXPECT_EQ ("Lib", a.getFrameText (ID3FID_LEADARTIST));
    EXPECT_EQ ("Comp", a.getFrameText (ID3FID_ORIGARTIST));
    EXPECT_EQ ("Comp", a.getFrameText (ID3FID_COMPOSER));
    EXPECT_EQ ("a", a.getFrameText (ID3FID_TITLE));
    // The fraction of the tempo is cut off. Source splits at the slash: "CD12/05" gives the album
    // "CD12" and track "5", without the leading zero.
    EXPECT_EQ ("120", a.getFrameText (ID3FID_BPM));
    EXPECT_EQ ("CD12", a.getFrameText (ID3FID_ORIGALBUM));
    EXPECT_EQ ("5", a.getFrameText (ID3FID_TRACKNUM));
    // Seconds become milliseconds, 61 to 61000. Lyrics of nothing but spaces count as none and
    // leave the old words alone.
    EXPECT_EQ ("61000", a.getFrameText (ID3FID_SONGLEN));
    EXPECT_EQ ("old words", a.getFrameText (ID3FID_UNSYNCEDLYRICS));

    // The reference a is no longer valid after this call. Here existing frames win over weak
    // values: a BPM of "0" keeps 90 and Composer does not displace an original artist, while an
    // explicit Track beats the number in Source.
    auto& b = write ("b.mp3", { { "Artist", "Art" }, { "Composer", "Comp" }, { "BPM", "0" }, { "Source", "CD12/05" },
                                { "Track", "7" }, { "TrackTitle", "Title" } },
                     [] (ID3LibImpl& tag) { tag.setTextFrame (ID3FID_BPM, "90", false); tag.setTextFrame (ID3FID_ORIGARTIST, "keep", false); });
    EXPECT_EQ ("Art", b.getFrameText (ID3FID_LEADARTIST));
    EXPECT_EQ ("keep", b.getFrameText (ID3FID_ORIGARTIST));
    EXPECT_EQ ("90", b.getFrameText (ID3FID_BPM));
    EXPECT_EQ ("7", b.getFrameText (ID3FID_TRACKNUM));
    EXPECT_EQ ("Title", b.getFrameText (ID3FID_TITLE));
}

TEST_F (Mp3WriterFixture, AnId3ChunkReplacesTheRecordFramesAndTheFileChangesWhenTheRecordIsWritten)
{
    const auto file = qltest::writeSilentMp3 (temp.child ("chunk.mp3"), 20);
    juce::MemoryBlock before;
    file.loadFileAsData (before);

    ID3LibImpl scratch;
    scratch.setTextFrame (ID3FID_ALBUM, "From chunk", false);
    const auto chunk = scratch.renderTag();
    ASSERT_NE (nullptr, chunk);
    {
        ID3Writer<ID3LibImpl> writer (file, "MP3 ");
        // With an "ID3 " chunk present this title must not reach the file, and neither may the
        // file name in its place; the count of zero title frames below checks both.
        writer.getMetadata()->setString ("Ignored", "TrackTitle");
        writer.getChunks().set ("ID3 ", *chunk);
        writer.getChunks().set ("QLED", juce::MemoryBlock ("own", 3));
        writer.writeMetadata (false, true);
        EXPECT_FALSE (writer.didWriteFail());

        // The write is done when writeMetadata returns, not when the writer goes.
        juce::MemoryBlock during;
        file.loadFileAsData (during);
        EXPECT_NE (before, during);
        EXPECT_EQ ("From chunk", ID3LibImpl (file).getFrameText (ID3FID_ALBUM));
    }
    ID3LibImpl after (file);
    EXPECT_EQ ("From chunk", after.getFrameText (ID3FID_ALBUM));
    EXPECT_EQ (0, after.countFrames (ID3FID_TITLE));
    EXPECT_EQ (1, after.countFrames (ID3FID_GENERALOBJECT));

    // A block that does not parse still gets the program's own object.
    {
        ID3Writer<ID3LibImpl> writer (file, "MP3 ");
        writer.getChunks().set ("ID3 ", juce::MemoryBlock ("garbage!", 8));
        writer.getChunks().set ("QLED", juce::MemoryBlock ("own", 3));
        writer.writeMetadata (false, true);
    }
    // The file already held one such object from the first write, so a count of one also shows
    // that it was replaced, not added to.
    EXPECT_EQ (1, ID3LibImpl (file).countFrames (ID3FID_GENERALOBJECT));

    // A record with no keys rewrites the tag unchanged.
    {
        ID3Writer<ID3LibImpl> writer (file, "MP3 ");
        writer.writeMetadata (false, true);
    }
    ID3LibImpl again (file);
    EXPECT_EQ (1, again.countFrames (ID3FID_GENERALOBJECT));
}

TEST_F (Mp3WriterFixture, WrittenRecordReadsBackThroughTheGateway)
{
    // A v2.3 tag of one title frame ahead of the frames: id3lib links such a file once, and the
    // audio information it keeps for it goes with the tag (a second link of the same tag after
    // the write leaked it).
    juce::MemoryBlock titleTag;
    titleTag.loadFromHexString ("494433030000000000155449543200" "00000b000000" "76322e32207469746c65");
    for (bool tagged : { false, true })
        for (bool embedder : { false, true })
        {
            SCOPED_TRACE (juce::String (tagged ? "v2.3 tag" : "no tag") + (embedder ? ", embedder" : ", write-back"));
            const auto file = qltest::writeSilentMp3 (temp.child (juce::String ((int) tagged) + juce::String ((int) embedder) + ".mp3"), 40);
            if (tagged)
            {
                juce::MemoryBlock bytes;
                file.loadFileAsData (bytes);
                // The tag has to come before the first audio frame, so it is inserted at offset 0.
                bytes.insert (titleTag.getData(), titleTag.getSize(), 0);
                ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
            }
            auto record = boost::make_shared<QLCFDictionary>();
            record->setString ("Thunder roll", "Description");
            record->setString ("Storms", "Category");
            if (embedder)
            {
                record->setString ("12 Dec 2026 10:00:00", "EmbedDate");
                EXPECT_TRUE (QLMetadataChunkReaders::embedRecord (file, *record).wasOk());
            }
            else
            {
                QLAudioScanner scanner (file);
                std::unique_ptr<MetadataIO> io (scanner.openMetadataIO (true, false, true));
                ASSERT_NE (nullptr, io);
                EXPECT_TRUE (io->writeRecord (record, true, false, nullptr, false, false));
            }
            const auto written = QLAudioScanner (file).getMetadata();
            ASSERT_NE (nullptr, written);
            EXPECT_EQ ("Thunder roll", written->getString ("Description"));
            EXPECT_EQ ("Storms", written->getString ("Category"));
            // The sample rate comes from the audio, not from the record, so it shows that the
            // sound is still found behind the rewritten tag.
            EXPECT_EQ (44100, written->getInt ("SampleRate"));
        }
}

TEST_F (Mp3WriterFixture, FailedTagUpdateIsLoggedAndReported)
{
    const auto file = qltest::writeSilentMp3 (temp.child ("gone.mp3"), 5);
    ID3LibImpl tag (file);
    tag.setTextFrame (ID3FID_TITLE, "lost", false);
    // The file turns into a folder before the tag is written back.
    file.deleteFile();
    // A folder under the same name cannot be opened for writing as a file, which makes the update
    // fail whatever the user's permissions.
    file.createDirectory();

    // Capturing starts before requestUpdate, so the message is caught whichever of the two calls
    // logs it.
    qltest::LogCapture log;
    tag.requestUpdate();
    EXPECT_FALSE (tag.update());
    EXPECT_TRUE (tag.didUpdateFail());
    EXPECT_TRUE (log.contains ("Unable to write the ID3 tag into " + file.getFullPathName()));
}
}
