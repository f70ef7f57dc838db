#include "QLTestSupport.h"
#include "Mp3FileBuilder.h"

#include "foundation/values/QLCFDictionary.h"
#include "metadata/id3/ID3Interface.h"
#include "metadata/id3/ID3Reader.h"
#include "metadata/QLMetadataChunkReaders.h"
#include "metadata/id3/QLTagStream.h"
#include "metadata/id3/TagLibID3Reader.h"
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

namespace
{
TagLib::ID3v2::TextIdentificationFrame* id3TestText (const char* id, const juce::String& text)
{
    auto* frame = new TagLib::ID3v2::TextIdentificationFrame (TagLib::ByteVector (id, 4), TagLib::String::UTF8);
    frame->setText (TagLib::String (text.toRawUTF8(), TagLib::String::UTF8));
    return frame;
}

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
    const auto bytes = tag.render (TagLib::ID3v2::v4);
    return readID3TagFromMemory (std::make_shared<juce::MemoryBlock> (bytes.data(), bytes.size()));
}
}

TEST (ID3Tables, FirstFrameOfTheTableOrderFillsAFieldAndNothingIsReplaced)
{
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
        tree.setProperty (c.second, c.second, nullptr);
        tree.setProperty (c.first, c.first, nullptr);
        auto record = boost::make_shared<QLCFDictionary>();
        fillRecordFromID3Tree (tree, record);
        EXPECT_EQ (c.expected, record->getString (c.field));
    }

    juce::ValueTree tree ("ID3Tags");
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

    auto untouched = boost::make_shared<QLCFDictionary>();
    fillRecordFromID3Tree (juce::ValueTree ("ID3Tags"), untouched);
    EXPECT_EQ (0, untouched->count());
}

TEST (ID3Tables, NamesAndKindsOfFrames)
{
    EXPECT_EQ ("ID3FID_TITLE", frameNameFromId ("TIT2"));
    for (auto* id : { "TMOO", "OWNE", "TDOR", "ZZZZ" })
        EXPECT_EQ ("", frameNameFromId (id)) << id;
    EXPECT_EQ ("ID3_TITLE", id3RecordKeyForFrame ("TIT2"));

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
        tag.addFrame (id3TestText ("TIT2", "first"));
        tag.addFrame (id3TestText ("TIT2", "second"));
        tag.addFrame (id3TestText ("TPE1", juce::String::repeatedString ("a", 2000)));
        tag.addFrame (id3TestText ("TALB", juce::String::repeatedString ("b", 1999)));
        tag.addFrame (new TagLib::ID3v2::PrivateFrame());
        tag.addFrame (new TagLib::ID3v2::UniqueFileIdentifierFrame ("owner", "id"));

        auto* user = new TagLib::ID3v2::UserTextIdentificationFrame (TagLib::String::UTF8);
        user->setDescription ("Take Note!");
        user->setText ("kept");
        tag.addFrame (user);
        auto* punctuation = new TagLib::ID3v2::UserTextIdentificationFrame (TagLib::String::UTF8);
        punctuation->setDescription ("?!");
        punctuation->setText ("lost");
        tag.addFrame (punctuation);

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
        EXPECT_EQ (juce::MemoryBlock (c.expected, 1), *bytes);
    }
    EXPECT_FALSE (readID3TagFromMemory (nullptr).isValid());
}

TEST (TagLibReading, MemoryStreamSeeksFromTheEndLikeTagLibsOwnStreams)
{
    const juce::MemoryBlock block ("0123456789", 10);
    QLTagStream stream (block);
    stream.seek (-3, TagLib::IOStream::End);
    EXPECT_EQ (7, stream.tell());
    EXPECT_EQ (TagLib::ByteVector ("789"), stream.readBlock (5));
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
    EXPECT_TRUE (io->getMetadata()->hasKey ("Category"));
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
        EXPECT_EQ (quillon, reader.getChunks().contains ("QLED"));
        EXPECT_FALSE (reader.getChunks().contains ("QLXL"));
        reader.readNativeMetadata();
        const auto qlxl = reader.getChunks().get ("QLXL");
        ASSERT_NE (nullptr, qlxl);
        const juce::uint8 expected[] = { 0xFF, 0xFE, 'x', 0, 'l', 0, 0, 0 };
        EXPECT_EQ (juce::MemoryBlock (expected, sizeof (expected)), *qlxl);

        // Frames with an id3lib name land under their ID3 key; TMOO has none and is left out.
        reader.parseChunks (0);
        EXPECT_EQ ("xl", reader.getMetadata()->getString ("ID3_MIXARTIST"));
        EXPECT_FALSE (reader.getMetadata()->hasKey (""));
    }
}
