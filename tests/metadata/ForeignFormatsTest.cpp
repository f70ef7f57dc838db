/*
 * Runs QLMetadataParser's conversions between a QLCFDictionary record and the chunks of a
 * KeyedMemoryBlock, in memory and without an audio file. The write tests fill a record, call the
 * conversion and inspect the bytes stored under a chunk key; the ID3 read tests go the other way,
 * from a rendered tag or a serialised tree to record keys. Every test makes its own record and
 * chunks, so none depends on what another left behind.
 */
#include "QLTestSupport.h"

#include "foundation/formats/QLXMP.h"
#include "foundation/values/QLCFDictionary.h"
#include "metadata/id3/ID3LibImpl.h"
#include "metadata/parser/QLMetadataParser.h"
#include "metadata/id3/TagLibID3Reader.h"
#include "scanning/gateway/KeyedMemoryBlock.h"

#include <id3/globals.h>
#include <taglib/id3v2tag.h>
#include <taglib/textidentificationframe.h>

#include <boost/make_shared.hpp>

namespace
{
// Encoding the same image again gives the same bytes, which lets a test embed one result and
// compare it with a second call.
juce::MemoryBlock foreignPng()
{
    juce::Image image (juce::Image::RGB, 3, 3, true);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

// A missing chunk reads as an empty string, just like an empty one, so a test that must tell them
// apart asks for the key itself. The length comes from the block, since the bytes need no
// terminator.
juce::String foreignText (const KeyedMemoryBlock& chunks, const char* key)
{
    const auto block = chunks.get (key);
    return block != nullptr ? juce::String::fromUTF8 (static_cast<const char*> (block->getData()), (int) block->getSize()) : juce::String();
}
}

TEST (ForeignFormats, AxmlCarriesTheIsrcAndIsTwiceItsTextLong)
{
    KeyedMemoryBlock chunks;
    auto record = boost::make_shared<QLCFDictionary>();
    record->setString ("GBXYZ1234567", "ISRC");
    QLMetadataParser::writeAxml (record, chunks);

    const auto body = chunks.get ("axml");
    ASSERT_NE (nullptr, body);
    // Integer division drops an odd byte: a body of 2001 bytes gives 1000, and 1000 * 2 is not
    // 2001, so an odd size stops the test here.
    const auto half = body->getSize() / 2;
    ASSERT_EQ (half * 2, body->getSize());
    const juce::String text (static_cast<const char*> (body->getData()), half);
    EXPECT_TRUE (text.endsWith ("ISRC:GBXYZ1234567</dc:identifier></ebucore:identifier></ebucore:coreMetadata></ebucore:ebuCoreMain>"));
    // The left block is zero-filled, so the second half must consist of zeros.
    EXPECT_EQ (juce::MemoryBlock (half, true), juce::MemoryBlock (static_cast<const char*> (body->getData()) + half, half));

    // A record without an ISRC must leave a chunk that is already there as it was.
    KeyedMemoryBlock kept;
    kept.set ("axml", juce::MemoryBlock ("old", 3));
    QLMetadataParser::writeAxml (boost::make_shared<QLCFDictionary>(), kept);
    EXPECT_EQ ("old", foreignText (kept, "axml"));
}

TEST (ForeignFormats, XmpIsStoredForWaveAndAsAnApplicationChunkForAiff)
{
    QLXMP::initialise();
    KeyedMemoryBlock chunks;
    auto record = boost::make_shared<QLCFDictionary>();
    record->setString ("Creaking door", "Description");
    QLMetadataParser::writeXmp (record, chunks);
    ASSERT_TRUE (chunks.contains ("_PMX"));
    EXPECT_TRUE (foreignText (chunks, "_PMX").contains ("Creaking door"));
    EXPECT_TRUE (foreignText (chunks, "APPL").startsWith ("XMP "));
    // The 4 is the length of "XMP ", checked above; the sizes are compared here, not the packets.
    EXPECT_EQ (chunks.get ("_PMX")->getSize() + 4, chunks.get ("APPL")->getSize());
}

TEST (ForeignFormats, Id3ChunksAreReadThroughTheLibraryOfTheirVersion)
{
    // v2.3 through id3lib: the genre comes from the content type frame.
    {
        ID3LibImpl tag;
        tag.setTextFrame (ID3FID_TITLE, "Old title", false);
        tag.setGenre ("Rock", false);
        KeyedMemoryBlock chunks;
        chunks.set ("ID3 ", *tag.renderTag());
        auto record = boost::make_shared<QLCFDictionary>();
        QLMetadataParser::readID3Chunk (chunks, record);
        EXPECT_EQ ("Old title", record->getString ("TrackTitle"));
        // 17 is Rock in the ID3v1 genre list; the record gets the bracketed reference, not the
        // name.
        EXPECT_EQ ("(17)", record->getString ("Category"));
    }
    // v2.4 through TagLib: the frame table alone sets the fields.
    {
        TagLib::ID3v2::Tag tag;
        auto* title = new TagLib::ID3v2::TextIdentificationFrame ("TIT2", TagLib::String::UTF8);
        title->setText ("New title");
        tag.addFrame (title);
        const auto bytes = tag.render (TagLib::ID3v2::v4);
        KeyedMemoryBlock chunks;
        chunks.set ("ID3 ", juce::MemoryBlock (bytes.data(), bytes.size()));
        auto record = boost::make_shared<QLCFDictionary>();
        QLMetadataParser::readID3Chunk (chunks, record);
        EXPECT_EQ ("New title", record->getString ("TrackTitle"));
        EXPECT_FALSE (record->hasKey ("Category"));
    }
}

TEST (ForeignFormats, Id3ChunkIsBuiltFromId3KeysAndThePicture)
{
    auto record = boost::make_shared<QLCFDictionary>();
    record->setString ("Door", "ID3_TITLE");
    // With a title under both keys the frame takes the ID3_TITLE one, and the count of 1 below
    // shows that TrackTitle adds no second frame.
    record->setString ("Ignored", "TrackTitle");
    record->setData (foreignPng(), "Picture");
    KeyedMemoryBlock chunks;
    QLMetadataParser::writeID3Chunk (record, chunks);

    const auto block = chunks.get ("ID3 ");
    ASSERT_NE (nullptr, block);
    ID3LibImpl parsed;
    parsed.parseTag (*block);
    EXPECT_EQ ("Door", parsed.getFrameText (ID3FID_TITLE));
    EXPECT_EQ (1, parsed.countFrames (ID3FID_TITLE));
    ASSERT_NE (nullptr, parsed.getFrontCover());
    EXPECT_EQ (foreignPng(), *parsed.getFrontCover());
}

TEST (ForeignFormats, Id3FramesOfTheTreeGetTheirKeysAndUnnamedFramesAreLeftOut)
{
    juce::ValueTree tree ("ID3Tags");
    tree.setProperty ("TIT2", "Title", nullptr);
    tree.setProperty ("TMOO", "Calm", nullptr);
    tree.setProperty ("TBPM", 120, nullptr);
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    KeyedMemoryBlock chunks;
    chunks.set ("ID3VT", out.getMemoryBlock());

    auto record = boost::make_shared<QLCFDictionary>();
    QLMetadataParser::readID3Frames (chunks, record);
    EXPECT_EQ ("Title", record->getString ("ID3_TITLE"));
    EXPECT_EQ (120, record->getInt ("ID3_BPM"));
    EXPECT_FALSE (record->hasKey (""));
    // Three properties went in; TMOO has no frame name to make a key from, so two remain.
    EXPECT_EQ (2, record->count());
}
