/*
 * Checks how ID3 tags become record values, from the lookup tables up to whole MP3 files. Some
 * tests fill a ValueTree or render a TagLib tag in memory and look at the tree or record that
 * results; others write MP3 files and open them through QLAudioScanner or ID3Reader to look at
 * chunks, record and technical values. The tree links the two: its properties are named by frame
 * id, and it travels as the chunk ID3VT. The last tests fix where the first audio frame may lie,
 * with the decoder held to the same answer, and how little of a file of zeros may be read. Tests
 * that scan install the chunk readers first.
 */
#include "QLTestSupport.h"
#include "Mp3FileBuilder.h"

#include "foundation/audio/QLMPEGAudioFormat.h"
#include "foundation/values/QLCFDictionary.h"
#include "metadata/id3/ID3Interface.h"
#include "metadata/id3/ID3Reader.h"
#include "metadata/QLMetadataChunkReaders.h"
#include "metadata/id3/QLTagStream.h"
#include "metadata/id3/TagLibID3Reader.h"
#include "scanning/gateway/MetadataIO.h"
#include "scanning/gateway/QLAudioScanner.h"

#include <taglib/attachedpictureframe.h>
#include <taglib/commentsframe.h>
#include <taglib/generalencapsulatedobjectframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/privateframe.h>
#include <taglib/textidentificationframe.h>
#include <taglib/uniquefileidentifierframe.h>

#include <boost/make_shared.hpp>

#include <cstring>
#include <filesystem>

namespace
{
// The caller gets a bare pointer and is expected to pass it to addFrame, after which the tag owns
// and deletes the frame. UTF-8 is named twice: once for decoding the text given, once for the
// encoding the frame is rendered in.
TagLib::ID3v2::TextIdentificationFrame* id3TestText (const char* id, const juce::String& text)
{
    auto* frame = new TagLib::ID3v2::TextIdentificationFrame (TagLib::ByteVector (id, 4), TagLib::String::UTF8);
    frame->setText (TagLib::String (text.toRawUTF8(), TagLib::String::UTF8));
    return frame;
}

// The bytes are taken up to their terminator and need not be a real PNG, so a single letter is
// enough to tell two pictures apart.
TagLib::ID3v2::AttachedPictureFrame* id3TestPicture (TagLib::ID3v2::AttachedPictureFrame::Type type, const char* bytes)
{
    auto* frame = new TagLib::ID3v2::AttachedPictureFrame();
    frame->setType (type);
    frame->setMimeType ("image/png");
    frame->setPicture (TagLib::ByteVector (bytes));
    return frame;
}

/** The tree of a tag built in memory, read back through the memory stream. */
juce::ValueTree id3TestTreeOf (const std::function<void (TagLib::ID3v2::Tag&)>& fill)
{
    TagLib::ID3v2::Tag tag;
    fill (tag);
    // Going through rendered bytes means the tree is built from what a parser finds in the tag,
    // not from the frame objects that were added.
    const auto bytes = tag.render (TagLib::ID3v2::v4);
    return readID3TagFromMemory (std::make_shared<juce::MemoryBlock> (bytes.data(), bytes.size()));
}
}

TEST (ID3Tables, FirstFrameOfTheTableOrderFillsAFieldAndNothingIsReplaced)
{
    // Both frames of a pair lead to the same field. The value of each is its own id, so the
    // expected text names the frame that won.
    const struct { const char* first; const char* second; const char* field; const char* expected; } cases[] = {
        { "TIT1", "TIT3", "Notes", "TIT1" },
        { "TT2", "TIT2", "TrackTitle", "TT2" },
        { "TYER", "TDRC", "TrackYear", "TYER" },
        { "TOWN", "TPE1", "Library", "TOWN" },
        { "COM", "COMM", "Description", "COM" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.field);
        juce::ValueTree tree ("ID3Tags");
        // The second frame is set before the first, so the order of the properties in the tree
        // cannot be what decides: with TIT3 set before TIT1, Notes still gets TIT1.
        tree.setProperty (c.second, c.second, nullptr);
        tree.setProperty (c.first, c.first, nullptr);
        auto record = boost::make_shared<QLCFDictionary>();
        fillRecordFromID3Tree (tree, record);
        EXPECT_EQ (c.expected, record->getString (c.field));
    }

    juce::ValueTree tree ("ID3Tags");
    // TT1 fills LongID and leaves Notes alone, unlike TIT1. TCON meets a Category that is already
    // set and must not replace it. The vertical tab in USLT comes out as a carriage return.
    tree.setProperty ("TT1", "long id", nullptr);
    tree.setProperty ("TCON", "Rock", nullptr);
    tree.setProperty ("USLT", "a\vb", nullptr);
    auto record = boost::make_shared<QLCFDictionary>();
    record->setString ("Doors", "Category");
    fillRecordFromID3Tree (tree, record);
    EXPECT_EQ ("long id", record->getString ("LongID"));
    EXPECT_FALSE (record->hasKey ("Notes"));
    EXPECT_EQ ("Doors", record->getString ("Category"));
    EXPECT_EQ ("a\rb", record->getString ("Lyrics"));

    // A tree without properties must add no keys at all, not even empty ones.
    auto untouched = boost::make_shared<QLCFDictionary>();
    fillRecordFromID3Tree (juce::ValueTree ("ID3Tags"), untouched);
    EXPECT_EQ (0, untouched->count());
}

TEST (ID3Tables, NamesAndKindsOfFrames)
{
    EXPECT_EQ ("ID3FID_TITLE", frameNameFromId ("TIT2"));
    // An id without a name gives an empty string, which callers have to treat as "no key";
    // otherwise such frames would all land under one empty record key.
    for (auto* id : { "TMOO", "OWNE", "TDOR", "ZZZZ" })
        EXPECT_EQ ("", frameNameFromId (id)) << id;
    EXPECT_EQ ("ID3_TITLE", id3RecordKeyForFrame ("TIT2"));

    // The lookup is by exact name, case included, and 0 stands for a name it does not find.
    // ID3FID_MOOD has a kind although TMOO above has no name, so neither lookup can be used to
    // check the other.
    EXPECT_EQ (83, frameKindFromName ("ID3FID_UNSYNCEDLYRICS"));
    EXPECT_EQ (54, frameKindFromName ("ID3FID_MOOD"));
    EXPECT_EQ (0, frameKindFromName ("ID3FID_COMMERCIAL"));
    EXPECT_EQ (0, frameKindFromName ("id3fid_title"));
    EXPECT_EQ (96, numID3FrameKinds());
}

TEST (TagLibReading, FrameTreeKeepsTheLastFrameAndLeavesOutLongAndPrivateFrames)
{
    const auto tree = id3TestTreeOf ([] (TagLib::ID3v2::Tag& tag)
    {
        // Two frames with one id compete for one property, and the later one wins.
        tag.addFrame (id3TestText ("TIT2", "first"));
        tag.addFrame (id3TestText ("TIT2", "second"));
        // These two lengths pin the limit from both sides: a text of 2000 characters is left out
        // whole, not shortened, and one of 1999 is kept.
        tag.addFrame (id3TestText ("TPE1", juce::String::repeatedString ("a", 2000)));
        tag.addFrame (id3TestText ("TALB", juce::String::repeatedString ("b", 1999)));
        tag.addFrame (new TagLib::ID3v2::PrivateFrame());
        tag.addFrame (new TagLib::ID3v2::UniqueFileIdentifierFrame ("owner", "id"));

        // A user text frame becomes a property of the TXXX child, named by its description without
        // spaces and punctuation: "Take Note!" gives TakeNote. The description "?!" leaves no
        // name, so that frame is lost and the child ends up with one property.
        auto* user = new TagLib::ID3v2::UserTextIdentificationFrame (TagLib::String::UTF8);
        user->setDescription ("Take Note!");
        user->setText ("kept");
        tag.addFrame (user);
        auto* punctuation = new TagLib::ID3v2::UserTextIdentificationFrame (TagLib::String::UTF8);
        punctuation->setDescription ("?!");
        punctuation->setText ("lost");
        tag.addFrame (punctuation);

        // Comments do not follow the rule of the last frame: of the three added here, COMM holds
        // the first, "eng", and neither the later "deu" nor the one with a description.
        for (auto* lang : { "eng", "deu" })
        {
            auto* comment = new TagLib::ID3v2::CommentsFrame (TagLib::String::UTF8);
            comment->setLanguage (lang);
            comment->setText (lang);
            tag.addFrame (comment);
        }
        auto* described = new TagLib::ID3v2::CommentsFrame (TagLib::String::UTF8);
        described->setDescription ("note");
        described->setText ("described");
        tag.addFrame (described);
    });

    ASSERT_TRUE (tree.isValid());
    EXPECT_EQ ("second", tree.getProperty ("TIT2").toString());
    EXPECT_FALSE (tree.hasProperty ("TPE1"));
    EXPECT_EQ (1999, tree.getProperty ("TALB").toString().length());
    EXPECT_FALSE (tree.hasProperty ("PRIV"));
    EXPECT_FALSE (tree.hasProperty ("UFID"));
    EXPECT_EQ ("eng", tree.getProperty ("COMM").toString());
    const auto user = tree.getChildWithName ("TXXX");
    ASSERT_TRUE (user.isValid());
    EXPECT_EQ (1, user.getNumProperties());
    EXPECT_EQ ("Take Note! kept", user.getProperty ("TakeNote").toString());   // the field list, description first
}

TEST (TagLibReading, FrontCoverIsTheFirstOfTypeThreeElseTheFirstPicture)
{
    using Picture = TagLib::ID3v2::AttachedPictureFrame;
    // In the first pair the front cover wins although it comes second. The second pair has no
    // front cover, so the first picture is taken whatever its type.
    const struct { Picture::Type a; Picture::Type b; const char* expected; } cases[] = {
        { Picture::Other, Picture::FrontCover, "B" },
        { Picture::Other, Picture::BackCover, "A" },
    };
    for (const auto& c : cases)
    {
        const auto tree = id3TestTreeOf ([&] (TagLib::ID3v2::Tag& tag)
        {
            tag.addFrame (id3TestPicture (c.a, "A"));
            tag.addFrame (id3TestPicture (c.b, "B"));
        });
        const auto* bytes = tree.getProperty ("Picture").getBinaryData();
        ASSERT_NE (nullptr, bytes);
        // The length of 1 leaves out the terminator of the expected string.
        EXPECT_EQ (juce::MemoryBlock (c.expected, 1), *bytes);
    }
    // No block at all gives an invalid tree, which differs from the valid but empty tree of a file
    // without a tag.
    EXPECT_FALSE (readID3TagFromMemory (nullptr).isValid());
}

TEST (TagLibReading, MemoryStreamSeeksFromTheEndLikeTagLibsOwnStreams)
{
    const juce::MemoryBlock block ("0123456789", 10);
    QLTagStream stream (block);
    // An offset from the end is added to the length, so going back takes a negative one: 10 - 3 =
    // 7. Three bytes are left there, and a request for 5 returns just those.
    stream.seek (-3, TagLib::IOStream::End);
    EXPECT_EQ (7, stream.tell());
    EXPECT_EQ (TagLib::ByteVector ("789"), stream.readBlock (5));
    // Targets outside the block are clamped instead of refused: 10 + 5 becomes 10, and 10 - 20
    // becomes 0.
    stream.seek (5, TagLib::IOStream::End);
    EXPECT_EQ (10, stream.tell());
    stream.seek (-20, TagLib::IOStream::Current);
    EXPECT_EQ (0, stream.tell());
}

TEST (TagLibReading, FileWithoutTagHasAnEmptyTreeAndItsAudioValues)
{
    qltest::TempFolder temp;
    QLMetadataChunkReaders::install();
    const auto file = qltest::writeSilentMp3 (temp.child ("plain.mp3"), 40);

    QLAudioScanner scanner (file);
    ASSERT_EQ ("MP3 ", scanner.getFileType());
    std::unique_ptr<MetadataIO> io (scanner.openMetadataIODefault (true));
    ASSERT_NE (nullptr, io);
    EXPECT_EQ ("", io->getMetadata()->getString ("Category"));
    // The key is present with an empty value; getString alone could not tell that from a missing
    // key.
    EXPECT_TRUE (io->getMetadata()->hasKey ("Category"));
    // The chunk holds the tree in juce's binary form. It is stored even when there was no tag, so
    // those who read it find a tree of the right type with no properties.
    const auto vt = io->getChunks().get ("ID3VT");
    ASSERT_NE (nullptr, vt);
    const auto tree = juce::ValueTree::readFromData (vt->getData(), vt->getSize());
    EXPECT_TRUE (tree.hasType ("ID3Tags"));
    EXPECT_EQ (0, tree.getNumProperties());
    const auto& values = io->getTechnicalValues();
    EXPECT_EQ (44100, (int) values.getProperty ("SampleRate"));
    EXPECT_EQ (2, (int) values.getProperty ("Channels"));
    EXPECT_EQ (128, (int) values.getProperty ("BitDepth"));
    for (auto* name : { "SampleRate", "BitDepth", "Channels", "_Time", "TotalFrames" })
        EXPECT_TRUE (values.hasProperty (name)) << name;
}

TEST (TagLibReading, OwnMetadataComesFromGeobAndTpe4)
{
    qltest::TempFolder temp;
    for (bool quillon : { true, false })
    {
        SCOPED_TRACE (quillon ? "described Quillon Metadata" : "other description");
        const auto file = qltest::writeSilentMp3 (temp.child (quillon ? "own.mp3" : "other.mp3"), 20);
        {
            // The inner block closes the TagLib file before the reader opens the same path. The
            // silent MP3 may have no tag yet, so ID3v2Tag is told to create one.
            TagLib::MPEG::File mpeg (file.getFullPathName().toRawUTF8());
            auto* tag = mpeg.ID3v2Tag (true);
            auto* geob = new TagLib::ID3v2::GeneralEncapsulatedObjectFrame();
            geob->setDescription (quillon ? "Quillon Metadata" : "Something else");
            geob->setObject (TagLib::ByteVector ("<MAGIC/>"));
            tag->addFrame (geob);
            tag->addFrame (id3TestText ("TPE4", "xl"));
            tag->addFrame (id3TestText ("TMOO", "calm"));
            mpeg.save (TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers, TagLib::ID3v2::v4);
        }

        ID3Reader<TagLibID3Reader> reader (file, true, "MP3 ");
        // The description decides: the same object under another description gives no QLED chunk.
        // QLED is there as soon as the reader is constructed, while QLXL appears after
        // readNativeMetadata, so the order of these calls matters.
        EXPECT_EQ (quillon, reader.getChunks().contains ("QLED"));
        EXPECT_FALSE (reader.getChunks().contains ("QLXL"));
        reader.readNativeMetadata();
        const auto qlxl = reader.getChunks().get ("QLXL");
        ASSERT_NE (nullptr, qlxl);
        // The TPE4 text "xl" is stored as little-endian UTF-16 with a byte order mark and a
        // two-byte terminator: 2 + 4 + 2 = 8 bytes.
        const juce::uint8 expected[] = { 0xFF, 0xFE, 'x', 0, 'l', 0, 0, 0 };
        EXPECT_EQ (juce::MemoryBlock (expected, sizeof (expected)), *qlxl);

        // Frames with an id3lib name land under their ID3 key; TMOO has none and is left out.
        reader.parseChunks (0);
        EXPECT_EQ ("xl", reader.getMetadata()->getString ("ID3_MIXARTIST"));
        EXPECT_FALSE (reader.getMetadata()->hasKey (""));
    }
}

namespace
{
// The folder is temporary and lasts as long as this call, so the bytes are loaded before it
// returns.
juce::MemoryBlock mp3StartFrames (int count)
{
    qltest::TempFolder temp;
    const auto file = qltest::writeSilentMp3 (temp.child ("frames.mp3"), count);
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

/** An ID3v2 tag of that version whose body is `body` bytes (a TIT2 frame, then padding), with
    the footer flag and footer when asked; its header declares `declared` bytes when given, else
    the body's. */
juce::MemoryBlock mp3StartTag (int version, juce::uint32 body, bool footer, juce::uint32 declared = 0)
{
    const auto size = declared != 0 ? declared : body;
    juce::MemoryOutputStream out;
    // An ID3v2 size is spread over four bytes of seven bits each. A size of 500 becomes 0, 0, 3,
    // 116, since 3 * 128 + 116 = 500. The size leaves out the header's own 10 bytes and the
    // footer; 0x10 is the flag that announces a footer.
    const juce::uint8 header[10] = { 'I', 'D', '3', (juce::uint8) version, 0, (juce::uint8) (footer ? 0x10 : 0),
                                     (juce::uint8) ((size >> 21) & 0x7f), (juce::uint8) ((size >> 14) & 0x7f),
                                     (juce::uint8) ((size >> 7) & 0x7f), (juce::uint8) (size & 0x7f) };
    out.write (header, 10);
    // The frame size of 5 covers the encoding byte 3, for UTF-8, and "Door". Being below 128, it
    // is written the same way in v2.3 and v2.4, so one frame serves both versions.
    const juce::uint8 frame[] = { 'T', 'I', 'T', '2', 0, 0, 0, 5, 0, 0, 3, 'D', 'o', 'o', 'r' };
    out.write (frame, sizeof (frame));
    // Padding fills the tag up to 10 + body bytes, so a body of 100 gives 110. The frame already
    // takes 15 bytes, and a smaller body would not shorten it.
    while (out.getDataSize() < 10 + body)
        out.writeByte (0);
    if (footer)
    {
        // The footer repeats the header, flags and size included, with the identifier reversed to
        // 3DI.
        juce::uint8 end[10];
        std::memcpy (end, header, 10);
        end[0] = '3'; end[1] = 'D'; end[2] = 'I';
        out.write (end, 10);
    }
    return out.getMemoryBlock();
}

juce::MemoryBlock mp3StartJoined (std::initializer_list<juce::MemoryBlock> parts)
{
    juce::MemoryBlock joined;
    for (auto& part : parts)
        joined.append (part.getData(), part.getSize());
    return joined;
}

juce::MemoryBlock mp3StartBytes (size_t count, juce::uint8 value)
{
    juce::MemoryBlock bytes (count);
    bytes.fillWith (value);
    return bytes;
}
}

// The reader's look for the first frame before TagLib is given the file, in the cases that tell
// an MP3 from a file named like one; the program's decoder takes exactly the same files, so that
// nothing scanned cannot be played and nothing playable is refused.
TEST (Mp3StreamStart, FilesWhoseFirstFrameLiesWithinTheBoundAreReadAndTheDecoderAgrees)
{
    QLMetadataChunkReaders::install();
    qltest::TempFolder temp;
    const auto frames = mp3StartFrames (40);
    // The bound comes from the decoder's own class, so the two cases at its edge move with it when
    // it changes.
    constexpr int bound = QLMPEGAudioFormat::maxBytesBeforeFirstFrame;

    // The bound is counted from the end of the tags: after a tag of 110 bytes and exactly bound
    // zeros the frames are still found, and one more zero is too many. The tag that claims 1 << 27
    // bytes is refused although frames follow it directly, because skipping the declared size
    // leads past the end of the file.
    const struct { const char* name; juce::MemoryBlock bytes; bool read; } cases[] = {
        { "frames from the first byte", frames, true },
        { "a v2.3 tag, then frames", mp3StartJoined ({ mp3StartTag (3, 500, false), frames }), true },
        { "a v2.4 tag with its footer, then frames", mp3StartJoined ({ mp3StartTag (4, 500, true), frames }), true },
        { "two tags, then frames", mp3StartJoined ({ mp3StartTag (3, 100, false), mp3StartTag (4, 200, false), frames }), true },
        { "zeros up to the bound, then frames", mp3StartJoined ({ mp3StartTag (3, 100, false), mp3StartBytes ((size_t) bound, 0), frames }), true },
        { "zeros past the bound, then frames", mp3StartJoined ({ mp3StartTag (3, 100, false), mp3StartBytes ((size_t) bound + 1, 0), frames }), false },
        { "zeros only", mp3StartBytes (200000, 0), false },
        { "a tag, then zeros", mp3StartJoined ({ mp3StartTag (3, 100, false), mp3StartBytes (200000, 0) }), false },
        { "a tag that claims more than the file holds", mp3StartJoined ({ mp3StartTag (3, 100, false, 1u << 27), frames }), false },
        // A lone header-like word (the bytes of a frame header once) followed by zeros: the next
        // frame is not where its length says.
        { "one stray frame header in zeros", mp3StartJoined ({ mp3StartBytes (100, 0), juce::MemoryBlock ("\xff\xfb\x90\x00", 4),
                                                               mp3StartBytes (200000, 0) }), false },
    };

    juce::AudioFormatManager decoders;
    QLAudioFormats::registerFormats (decoders);

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The case names turn into file names: "a v2.3 tag, then frames" gives
        // a_v2_3_tag__then_frames.mp3.
        const auto file = temp.child (juce::String (c.name).replaceCharacters (" ,.", "___") + ".mp3");
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));

        QLAudioScanner scanner (file);
        // Every case is typed as an MP3, the zeros included, so the refusal has to come later,
        // when the metadata is opened.
        ASSERT_EQ (scanner.getFileType(), "MP3 ");
        std::unique_ptr<MetadataIO> io (scanner.openMetadataIODefault (true));
        // A refusal may show as no object or as one without frames; both count as not read.
        const bool read = io != nullptr && io->getTotalFrames() > 0;
        EXPECT_EQ (read, c.read);

        std::unique_ptr<juce::AudioFormatReader> decoder (decoders.createReaderFor (file));
        EXPECT_EQ (decoder != nullptr && decoder->lengthInSamples > 0, c.read) << "the decoder plays what the scan reads";
    }
}

// A file of zeros named like an MP3 used to be read to its end by TagLib before the scan refused
// it (5 GB took 18 minutes), and by id3lib some eight thousand times over before a tag was written
// around it (a megabyte took nine seconds): one of 4 MB (sparse, so no disk is filled) is now
// refused after its first kilobytes, by the reader and by the writer, and the write leaves the
// file as it was.
TEST (Mp3StreamStart, AFileOfZerosIsRefusedAfterReadingItsFirstKilobytes)
{
    QLMetadataChunkReaders::install();
    qltest::TempFolder temp;
    constexpr juce::int64 size = (juce::int64) 4 << 20;
    // This tag takes 110 bytes, and the zeros that follow it come from resizing the file.
    const auto tag = mp3StartTag (3, 100, false);

    // What the process reads, counted by the kernel (the reads of every thread).
    const auto bytesRead = []
    {
        // The rchar counter covers bytes returned by read calls whether or not the disk was
        // touched, so holes in a sparse file and cached pages count too.
        return juce::File ("/proc/self/io").loadFileAsString().fromFirstOccurrenceOf ("rchar:", false, false)
                   .upToFirstOccurrenceOf ("\n", false, false).trim().getLargeIntValue();
    };

    for (bool tagged : { false, true })
        for (bool forReading : { true, false })
        {
            SCOPED_TRACE (juce::String (tagged ? "a tag, then zeros" : "zeros only") + (forReading ? ", read" : ", written"));
            const auto file = temp.child (tagged ? "tagged.mp3" : "zeros.mp3");
            ASSERT_TRUE (tagged ? file.replaceWithData (tag.getData(), tag.getSize()) : file.create().wasOk());
            // Extending a file this way keeps the bytes it has and makes the rest read as zeros.
            std::filesystem::resize_file (file.getFullPathName().toStdString(), (std::uintmax_t) size);

            // The count starts before the scanner is constructed, so what it reads to find the
            // file type is included.
            const auto before = bytesRead();
            QLAudioScanner scanner (file);
            std::unique_ptr<MetadataIO> io (scanner.openMetadataIO (true, forReading, false));
            const auto read = bytesRead() - before;
            // The limit of 1 MiB is a quarter of the file, so a single pass through it would
            // already fail.
            EXPECT_LT (read, (juce::int64) 1 << 20) << read << " bytes read";
            EXPECT_TRUE (io == nullptr || io->getTotalFrames() <= 0);

            if (! forReading)
            {
                // Opening for writing must yield an object even for this file; it is writeRecord
                // that has to refuse, by returning false.
                ASSERT_NE (io, nullptr);
                auto record = boost::make_shared<QLCFDictionary>();
                record->setString ("Thunder roll", "Description");
                EXPECT_FALSE (io->writeRecord (record, true, false, nullptr, false, false));
                // The object is destroyed before the file is examined, so anything it still does
                // to the file on closing is covered by the checks below.
                io.reset();
                EXPECT_EQ (file.getSize(), size);
                juce::MemoryBlock head;
                ASSERT_TRUE (file.createInputStream()->readIntoMemoryBlock (head, 200) == 200);
                // With a tag its 110 bytes are compared, without one the first 200 zeros. The
                // temporary block lives until the end of this statement, long enough for memcmp.
                EXPECT_EQ (std::memcmp (head.getData(), tagged ? tag.getData() : juce::MemoryBlock (200, true).getData(), tagged ? tag.getSize() : 200), 0);
            }
            // The next round uses the same name, and create() would accept an existing file with
            // its contents, so each round has to remove its own.
            file.deleteFile();
        }
}
