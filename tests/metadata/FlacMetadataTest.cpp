/*
 * Exercises reading and writing FLAC metadata on files generated by the encoder and on stored
 * damaged bytes. Writes go through the scanner's MetadataIO, the chunk readers' embedRecord, or
 * FlacMetadata and FlacChain directly; the outcome is then judged by a fresh reader, by libFLAC's
 * own view of the blocks, or by metaflac. The tests share the global flacInterop, which the
 * fixture turns off around each of them and which some tests switch inside their loops.
 */
#include "QLTestSupport.h"
#include "ExternalTool.h"
#include "FlacFileBuilder.h"

#include "app/preferences/FlacInterop.h"
#include "foundation/formats/QLXMP.h"
#include "foundation/values/QLCFDictionary.h"
#include "foundation/values/QLCFXmlForms.h"
#include "metadata/formats/FlacChain.h"
#include "metadata/formats/FlacMetadata.h"
#include "metadata/QLMetadataChunkReaders.h"
#include "scanning/gateway/QLAudioScanner.h"

#include <boost/make_shared.hpp>

namespace
{
// Gives each test its own temporary folder and a known start: XMP and the chunk readers set up,
// interop off. The destructor turns interop off again even when a failed ASSERT leaves a test in
// the middle of its loop, so the setting cannot leak into tests that run later in the same
// process.
struct FlacFixture : ::testing::Test
{
    FlacFixture()
    {
        QLXMP::initialise();
        QLMetadataChunkReaders::install();
        flacInterop = false;
    }
    ~FlacFixture() override  { flacInterop = false; }

    /** Writes the record into the file through the gateway's writer, as an embed does. */
    static void writeInto (const juce::File& file, std::initializer_list<std::pair<const char*, const char*>> values,
                           bool keepMarkers = false, const std::function<void (MetadataIO&)>& before = {})
    {
        // The pairs are given as key and value, while setString takes the value first, hence
        // `second` before `first`.
        auto record = boost::make_shared<QLCFDictionary>();
        for (auto& v : values)
            record->setString (v.second, v.first);
        QLAudioScanner scanner (file);
        std::unique_ptr<MetadataIO> io (scanner.openMetadataIO (true, false, false));
        // A failed ASSERT leaves only this helper, not the calling test, which then goes on with
        // the file unwritten.
        ASSERT_NE (nullptr, io);
        // The hook runs when the chunks have been opened but before the record is written, so what
        // it changes in them takes part in the write.
        if (before)
            before (*io);
        io->writeRecord (record, true, false, nullptr, keepMarkers, false);
        // The writer's own failure flag is asked here, not the result of writeRecord.
        EXPECT_FALSE (io->didWriteFail());
    }

    qltest::TempFolder temp;
};

TEST_F (FlacFixture, CommentsStreamPropertiesAndAnEmptyStreamAreRead)
{
    // "noequals" has no separator and so makes no entry: one comment is counted below. The
    // lower-case "title" is found under "TITLE". 16000 frames at 8000 Hz give the 2.0 seconds
    // expected for "_Time".
    const auto file = qltest::writeFlacFile (temp.child ("rain.flac"), 8000, 2, 16000, { "title=Rain", "noequals" }, 0);
    FlacMetadata reader (file, true, "FLAC");
    ASSERT_TRUE (reader.hasFlacData());

    // The "VORB" chunk is a serialised property list, so it has to be parsed before its comments
    // can be looked up.
    const auto vorb = reader.getChunks().get ("VORB");
    ASSERT_NE (nullptr, vorb);
    const auto value = propertyListFromMemoryBlock (*vorb);
    ASSERT_NE (nullptr, value);
    QLCFDictionary comments ((CFDictionaryRef) value);
    EXPECT_EQ ("Rain", comments.getString ("TITLE"));
    EXPECT_EQ (1, comments.count());

    const auto values = reader.getMetadataValues();
    EXPECT_EQ (8000, values->getInt ("SampleRate"));
    EXPECT_EQ (2, values->getInt ("Channels"));
    EXPECT_EQ (16, values->getInt ("BitDepth"));
    EXPECT_EQ (16000, values->getInt64 ("TotalFrames"));
    EXPECT_DOUBLE_EQ (2.0, values->getDouble ("_Time"));

    const auto record = QLAudioScanner (file).getMetadata();
    EXPECT_EQ ("Rain", record->getString ("TrackTitle"));

    // In STREAMINFO a total of 0 frames means that the length is unknown, so the property must be
    // absent rather than 0.
    const auto empty = qltest::writeFlacFile (temp.child ("empty.flac"), 8000, 1, 0, {}, 0);
    FlacMetadata emptyReader (empty, true, "FLAC");
    EXPECT_FALSE (emptyReader.getTechnicalValues().hasProperty ("TotalFrames"));

    // The extension alone must not make a file count as FLAC; the reader has to go by the content.
    const auto notFlac = temp.child ("fake.flac");
    notFlac.replaceWithText ("not a flac file");
    FlacMetadata refused (notFlac, true, "FLAC");
    EXPECT_FALSE (refused.hasFlacData());
}

TEST_F (FlacFixture, InteropDecidesWhichBlocksAndCommentsAreWritten)
{
    for (bool interop : { false, true })
    {
        SCOPED_TRACE (interop ? "interop on" : "interop off");
        flacInterop = interop;
        // Each setting gets its own file, so that the second pass does not start from blocks the
        // first one wrote.
        const auto file = qltest::writeFlacFile (temp.child (interop ? "on.flac" : "off.flac"), 8000, 1, 8000,
                                                 { "ARTIST=Someone", "TITLE=Rain" }, 4096);
        // The iXML chunk is put in by hand because the record carries only two plain values; it
        // lets the test see whether a chunk that is present is also written as a block.
        writeInto (file, { { "Description", "Wind in trees" }, { "Category", "Weather" } }, false,
                   [] (MetadataIO& io) { io.getChunks().set ("iXML", juce::MemoryBlock ("<BWFXML/>", 9)); });

        const qltest::FlacBlockList blocks (file);
        // The own block is written under both settings, while the iXML and XMP blocks and the
        // comments taken from the record must follow the setting. The id "XMP " ends in a space
        // because application ids are exactly four bytes.
        EXPECT_TRUE (blocks.applications.contains ("QLED"));
        EXPECT_EQ (interop, blocks.applications.contains ("iXML"));
        EXPECT_EQ (interop, blocks.applications.contains ("XMP "));
        EXPECT_EQ (interop, blocks.comments.contains ("GENRE=Weather"));
        EXPECT_EQ (interop, blocks.comments.contains ("DESCRIPTION=Wind in trees"));
        // A comment the record says nothing about must survive under both settings.
        EXPECT_TRUE (blocks.comments.contains ("ARTIST=Someone"));

        // A fresh read gives the record back from the own block.
        const auto record = QLAudioScanner (file).getMetadata();
        EXPECT_EQ ("Wind in trees", record->getString ("Description"));
        // 8000 frames at 8000 Hz last one second.
        EXPECT_EQ (1.0, record->getDouble ("_Time"));
    }
}

TEST_F (FlacFixture, MarkersBecomeChaptersAheadOfTheOtherComments)
{
    // 80000 frames at 8000 Hz last 10 seconds. The in-points are fractions of that length, so 0.25
    // becomes 00:00:02.500 and 0.5 becomes 00:00:05.000.
    const auto file = qltest::writeFlacFile (temp.child ("chapters.flac"), 8000, 1, 80000,
                                             { "CHAPTER001=00:00:09.000", "CHAPTER001NAME=old", "ALBUM=Storms" }, 1024);
    const juce::String markers ("<markerlist><mark id=\"First\" inpoint=\"0.25\" outpoint=\"0\"/>"
                                "<mark id=\"Second\" inpoint=\"0.5\" outpoint=\"0\"/></markerlist>");
    writeInto (file, { { "_MarkerList", markers.toRawUTF8() } }, true);

    // The whole list is compared, so order and count matter too: the old CHAPTER001 pair is
    // replaced rather than doubled, and ALBUM moves behind the chapters. Interop is off here, so
    // chapter comments do not depend on it.
    const qltest::FlacBlockList blocks (file);
    EXPECT_EQ ((juce::StringArray { "chapter001=00:00:02.500", "chapter001NAME=First", "chapter002=00:00:05.000",
                                    "chapter002NAME=Second", "ALBUM=Storms" }),
               blocks.comments);

    // An empty marker list leaves the file as it is.
    juce::MemoryBlock before;
    // Taken after the first write, so these bytes already hold the two chapters that an empty list
    // must not remove.
    file.loadFileAsData (before);
    FlacMetadata reader (file, true, "FLAC");
    // This changes only the reader's record in memory; writeMarkers is what could carry it to the
    // file.
    reader.getMetadata()->setString ("<markerlist/>", "_MarkerList");
    EXPECT_EQ ("", reader.writeMarkers());
    juce::MemoryBlock after;
    file.loadFileAsData (after);
    EXPECT_EQ (before, after);
}

TEST_F (FlacFixture, OwnContainerAndRiffBlocksAreReadWithinTheirBlocks)
{
    const auto file = qltest::writeFlacFile (temp.child ("blocks.flac"), 8000, 1, 800, {}, 0);
    const juce::MemoryBlock body ("stored record", 13);
    {
        FlacChain chain;
        ASSERT_TRUE (chain.read (file.getFullPathName()).isEmpty());
        EXPECT_TRUE (chain.writeOwnBlock (body).isEmpty());

        // A "cue " chunk of size 0, and a "LIST" chunk whose size claims more than the block holds.
        juce::MemoryOutputStream cue;
        // The chunk is its id and a little-endian size of 0, as RIFF stores it: 8 bytes with no
        // body. The reader must step over it without listing a "cue " chunk.
        cue.write ("cue ", 4);
        cue.writeInt (0);
        EXPECT_TRUE (chain.setApplicationBlock ("riff", cue.getMemoryBlock()).isEmpty());
    }

    const qltest::FlacBlockList blocks (file);
    // The container has a 12-byte head before the 13 bytes of the body, 25 in all. Its first four
    // bytes hold that total, big-endian and counting themselves, and the next four are "qlgz".
    ASSERT_EQ (25u, blocks.ownBlock.getSize());
    EXPECT_EQ (juce::ByteOrder::bigEndianInt (blocks.ownBlock.getData()), 12u + 13u);
    EXPECT_EQ (juce::MemoryBlock ("qlgz", 4), juce::MemoryBlock (static_cast<const char*> (blocks.ownBlock.getData()) + 4, 4));

    FlacMetadata reader (file, true, "FLAC");
    ASSERT_NE (nullptr, reader.getChunks().get ("QLGZ"));
    // The chunk is handed out without the 12-byte head, so it equals the body that was passed to
    // writeOwnBlock.
    EXPECT_EQ (body, *reader.getChunks().get ("QLGZ"));
    EXPECT_FALSE (reader.getChunks().contains ("cue "));

    {
        FlacChain chain;
        chain.read (file.getFullPathName());
        juce::MemoryOutputStream list;
        list.write ("LIST", 4);
        // The size claims 1000 bytes, but only the 8 of "adtlabcd" follow. The reader must cut the
        // chunk to what the block holds, and the list type becomes part of its key, "LISTadtl".
        list.writeInt (1000);
        list.write ("adtlabcd", 8);
        chain.setApplicationBlock ("riff", list.getMemoryBlock());
    }
    // The capture has to exist before the reader is made, since the message is expected while the
    // blocks are being read.
    qltest::LogCapture log;
    FlacMetadata bounded (file, true, "FLAC");
    ASSERT_NE (nullptr, bounded.getChunks().get ("LISTadtl"));
    EXPECT_EQ (juce::MemoryBlock ("adtlabcd", 8), *bounded.getChunks().get ("LISTadtl"));
    // The overlong size is reported through a JUCE assertion and reading goes on, so this check
    // needs a build that logs assertions.
    EXPECT_TRUE (log.contains ("JUCE Assertion failure"));
}

TEST_F (FlacFixture, WritesFitIntoPaddingAndGrowTheFileWithoutIt)
{
    for (unsigned padding : { 8192u, 0u })
    {
        SCOPED_TRACE (padding);
        // With 8192 bytes of padding the new blocks have room and the file must keep its size;
        // with 0 there is none, and it has to grow.
        const auto file = qltest::writeFlacFile (temp.child ("pad" + juce::String (padding) + ".flac"), 8000, 1, 8000, {}, padding);
        const auto length = file.getSize();
        writeInto (file, { { "Description", "Padding test" } });
        if (padding > 0)
            EXPECT_EQ (length, file.getSize());
        else
            EXPECT_GT (file.getSize(), length);
        EXPECT_EQ ("Padding test", QLAudioScanner (file).getMetadata()->getString ("Description"));
        // The frame total comes from the stream's own properties, so it shows that the write left
        // these readable.
        EXPECT_EQ (8000, QLAudioScanner (file).getMetadata()->getInt64 ("TotalFrames"));
    }
}

// A tag that outgrows the file's padding makes the file anew: its frames are copied through the
// same reader the chain is read with, in pieces larger and smaller than its buffer.
TEST_F (FlacFixture, ATagThatOutgrowsThePaddingKeepsEveryFrameByteAndEveryComment)
{
    // Longer than the reader's buffer, and of an odd length, so that what follows it starts
    // at an odd place in the file.
    const auto longComment = juce::String::repeatedString ("0123456789", 2500) + "!";
    // The title is 2500 * 10 + 1 = 25001 characters. There is no padding, so the record cannot fit
    // in place, and the noise keeps the frames large: 48000 frames of two 16-bit channels are
    // 192000 bytes before encoding.
    const auto file = qltest::writeFlacFile (temp.child ("noise.flac"), 48000, 2, 48000, { "TITLE=" + longComment, "ARTIST=Rain Crew" }, 0, true);
    const auto framesBefore = qltest::flacFrameBytes (file);
    // Makes sure that there is enough audio to copy; silence would shrink to very little and the
    // comparison below would prove far less.
    ASSERT_GT (framesBefore.getSize(), (size_t) 100000);
    const auto before = QLAudioScanner (file).getMetadata();
    ASSERT_NE (nullptr, before);
    // Compared inside ASSERT_TRUE, so that a failure does not print the 25001 characters.
    ASSERT_TRUE (before->getString ("TrackTitle") == longComment);
    ASSERT_EQ ("Rain Crew", before->getString ("Artist"));

    const auto length = file.getSize();
    writeInto (file, { { "Description", "Noise under a long tag" } });
    // The growth shows that the write really took the path that copies the frames; without it the
    // next check would pass trivially.
    EXPECT_GT (file.getSize(), length);
    // Compares the bytes from the first frame on, wherever the longer metadata has moved it.
    EXPECT_TRUE (qltest::flacFrameBytes (file) == framesBefore);
    const auto after = QLAudioScanner (file).getMetadata();
    ASSERT_NE (nullptr, after);
    EXPECT_EQ ("Noise under a long tag", after->getString ("Description"));
    EXPECT_TRUE (after->getString ("TrackTitle") == longComment);
    EXPECT_EQ ("Rain Crew", after->getString ("Artist"));
    EXPECT_EQ (48000, after->getInt64 ("TotalFrames"));
}

TEST_F (FlacFixture, ChapterCommentsBecomeMarkers)
{
    const auto file = qltest::writeFlacFile (temp.child ("hit.flac"), 8000, 1, 16000,
                                             { "CHAPTER000=00:00:01.000", "CHAPTER000NAME=Hit" }, 0);
    const auto record = QLAudioScanner (file).getMetadata();
    // The chapters are kept in the record as the text of a JSON array, whose entries have a "time"
    // and a "name".
    const auto chapters = juce::JSON::parse (record->getString ("VORB_CHAPTERS"));
    ASSERT_NE (nullptr, chapters.getArray());
    // Must stop the test when it fails, since the first element is read next.
    ASSERT_EQ (1, chapters.getArray()->size());
    EXPECT_EQ ("Hit", (*chapters.getArray())[0].getProperty ("name", {}).toString());
    EXPECT_TRUE (record->getString ("_MarkerList").contains ("Hit"));

    // Chapters in number order whatever their order in the file, gaps passed over, and names
    // that only look like chapters left out.
    const auto several = qltest::writeFlacFile (temp.child ("several.flac"), 8000, 1, 16000,
                                                { "CHAPTER010=00:00:01.500", "CHAPTER010NAME=Third", "CHAPTER000=00:00:00.100",
                                                  "CHAPTER000NAME=First", "CHAPTER002=00:00:00.900", "CHAPTER002NAME=Second",
                                                  "CHAPTER01=00:00:00.200", "CHAPTER0001=00:00:00.300", "CHAPTERX12=00:00:00.400" }, 0);
    // Of the nine comments, six form the chapters 000, 002 and 010. "CHAPTER01" has two digits,
    // "CHAPTER0001" four, and "CHAPTERX12" a letter, so none of these counts as a chapter with its
    // three digits.
    const auto listed = juce::JSON::parse (QLAudioScanner (several).getMetadata()->getString ("VORB_CHAPTERS"));
    ASSERT_NE (nullptr, listed.getArray());
    juce::StringArray found;
    for (const auto& chapter : *listed.getArray())
        found.add (chapter.getProperty ("time", {}).toString() + " " + chapter.getProperty ("name", {}).toString());
    // Chapter 010 stands first in the file but comes out last, and the missing numbers leave no
    // empty entries.
    EXPECT_EQ (found.joinIntoString ("|"), "00:00:00.100 First|00:00:00.900 Second|00:00:01.500 Third");
}

TEST_F (FlacFixture, FailedChainWriteIsLoggedWithThePathAndReported)
{
    const auto file = qltest::writeFlacFile (temp.child ("gone.flac"), 8000, 1, 800, {}, 0);
    QLAudioScanner scanner (file);
    std::unique_ptr<MetadataIO> io (scanner.openMetadataIO (true, false, false));
    ASSERT_NE (nullptr, io);
    // The file is deleted only after the writer has been opened on it, so the failure happens in
    // the write and not in the opening.
    file.deleteFile();

    qltest::LogCapture log;
    auto record = boost::make_shared<QLCFDictionary>();
    record->setString ("lost", "Description");
    io->writeRecord (record, true, false, nullptr, false, false);
    EXPECT_TRUE (io->didWriteFail());
    bool logged = false;
    // The prefix and the path must stand in the same log line; two separate lines would not do.
    for (auto& line : log.lines())
        logged = logged || (line.startsWith ("Write failed:") && line.contains (file.getFullPathName()));
    EXPECT_TRUE (logged);
}

/** "fLaC" and the STREAMINFO block of a generated file, its last-block flag cleared, followed by
    the blocks given and a few bytes of frames. */
juce::MemoryBlock flacTestWithBlocks (const juce::File& scratch, const juce::MemoryBlock& blocks)
{
    juce::MemoryBlock source, bytes;
    qltest::writeFlacFile (scratch, 8000, 1, 800, {}, 0).loadFileAsData (source);
    // 42 bytes are the 4 of "fLaC", a 4-byte block header and the 34-byte STREAMINFO body.
    bytes.append (source.getData(), 42);
    // Byte 4 is the first byte of the STREAMINFO header: the top bit marks the last block and the
    // other seven hold the type. With the bit set, a reader would stop before the blocks appended
    // here.
    bytes[4] = (char) (bytes[4] & 0x7f);
    bytes.append (blocks.getData(), blocks.getSize());
    bytes.append (juce::MemoryBlock (64, true).getData(), 64);
    return bytes;
}

// Builds one raw metadata block. The length goes into the header as given and is not checked
// against the body, which is what lets a test make a header that contradicts its content. Only the
// low 24 bits of it are kept. Type 4 with `last` set gives the first byte 0x84.
juce::MemoryBlock flacTestBlock (int type, bool last, juce::uint32 length, const juce::MemoryBlock& body)
{
    juce::MemoryBlock block;
    const juce::uint8 header[4] { (juce::uint8) (type | (last ? 0x80 : 0)), (juce::uint8) (length >> 16),
                                  (juce::uint8) (length >> 8), (juce::uint8) length };
    block.append (header, 4);
    block.append (body.getData(), body.getSize());
    return block;
}

TEST_F (FlacFixture, MetadataLibFlacCannotDecodeIsRefusedWithTheFileUnchanged)
{
    // libFLAC's chain reader takes each of these leniently; written back, the chain left a file
    // whose metadata no longer read at all (or one without the record).
    juce::MemoryBlock pastTheEnd, contradictingComment, strayStreamInfos, moreCommentsThanItHolds, pictureLongerThanItHolds,
                      commentPastItsBlock;
    {
        juce::MemoryBlock filler (200);
        filler.fillWith (0x84);
        // The length 0x848484 is 8684676 bytes, while the whole file has only 42 + 4 + 200 + 64 =
        // 310.
        pastTheEnd = flacTestWithBlocks (temp.child ("a.flac"), flacTestBlock (4, true, 0x848484, filler));

        juce::MemoryBlock comment (16, true);
        // Lengths inside a Vorbis comment are little-endian, unlike the one in the block header: 2
        // + 2 * 65536 = 131074.
        comment[0] = 2;   // a vendor text of 131074 bytes in a block of 16
        comment[2] = 2;
        auto blocks = flacTestBlock (4, false, 16, comment);
        // A well-formed padding block closes the list, so that the comment block is the only
        // damaged one. The 20 bytes are its header and its 16-byte body.
        blocks.append (flacTestBlock (1, true, 16, juce::MemoryBlock (16, true)).getData(), 20);
        contradictingComment = flacTestWithBlocks (temp.child ("b.flac"), blocks);

        // Empty STREAMINFO blocks after the first, which the chain reads as 34 bytes each.
        strayStreamInfos.loadFromHexString ("664c614300000022100010000000000000000bb800f00000100000000000"
                                            "000000000000000000000000000000000000000000000000000000000000"
                                            "0000000000000000000000000000d1000000000000000000000000000000"
                                            "00020000d4514c4544000000d0716c677a000000c4000000bd562eea8483"
                                            "1d4593f5eb8c369fc55cf80f08b0461b5b18e943c76222011e1502be429c"
                                            "522d228712bb3e566d6b");

        // The write-back fuzz target's finding: a comment block claiming 250 comments that holds
        // four. The chain reads it as none and keeps its 134-byte length, which libFLAC wrote
        // back over a 31-byte body: metaflac read the file before and no longer after.
        moreCommentsThanItHolds.loadFromHexString ("664c614300000022100010000000000000000bb800f00000100000000000"
                                                   "00000000000000000000000004000086170000007265666572656e636520"
                                                   "6c6962464c414320312e342ecbfa0000000a0000005449544c453d446f6f"
                                                   "72150000004445534352495054494f4e3d446f6f7220736c616d17000000"
                                                   "434841505445523030313d30303a30303a30312e30303012000000434841"
                                                   "505445523030314e414d453d4869740b00000047454e52453d466f6c6579"
                                                   "810000400000000000000000000000000000000000000000000000000000"
                                                   "000000000000000000000000000000000000000000000000000000000000"
                                                   "0000000000000000fff86908000000000000000000000000000000000000"
                                                   "00");

        // Two more of the target's findings: a picture block longer than what it holds, and a
        // comment running past the end of its block behind a block of an unknown type.
        pictureLongerThanItHolds.loadFromHexString ("664c614300000022100010000000000000000bb800f00000100000000000000000000000000000000000060001"
                                                    "21000000030000000a696d6167652f6a70656700000005636f7665720000000800000008000000180000000000"
                                                    "0000f2ffd8ffe100ec45786966000049492a000800000003000f010200060000009e0000001201030001000000"
                                                    "060000002588040001000000680000000000000000000000000000000000000003009d82050001000000a40000"
                                                    "009a82050001000000ac00000002a0040001000000a00f00000000000004000100020002000000530000000200"
                                                    "050003000000b40000000300020002000000570000000400050003000000cc0000000000000043616e6f6e001c"
                                                    "0000000a000000010000000000000033000000010000001e000000010000000000000001000000000000000100"
                                                    "000007000000010000001e00000001000000ffd984000032170000007265666572656e6365206c6962464c4143"
                                                    "20312e342e32010000000000000000000000000000000000000000000000000000000000000000000000000000"
                                                    "000000000000000000000000000f0000004152544953543d466f6c657920436ffff86908000000000000000000"
                                                    "00000000000000000000");
        commentPastItsBlock.loadFromHexString ("664c614300000022100010000000000000000bb800f000001000000000000000000000000000000000000e0001"
                                               "21000000030000000a696d6167652f6a70656700000005636f7665720000000800000008000000180000000000"
                                               "0000f2ffd8ffe100ec45786966000046492a000800000003000f010200060000009e0000001201030001000000"
                                               "060000002588040001000000680000000000000000000000000000000000000003009d82050001000000ffd8ff"
                                               "e100ec45786966000046492a000800000003000f010200060000009e0000001201030001000000060000002588"
                                               "040001000000680000000000000000000000000000000000000003009d82050001000000a40000009a82050001"
                                               "000000ac00000002a0040001000000a00f00000000000004000100010000400000000001000000a80000000100"
                                               "000007000000010000001e00000001000000ffd984000031170000007265666572656e6365206c6962466c4143"
                                               "20312e342e32010000000f0000004152544953543c215b43444154415b3d466f6c657920436ffff86908000000"
                                               "00000000000000000000000000000000");
    }
    // Pointers are kept so that a case can be recognised by address further down.
    const std::pair<const char*, juce::MemoryBlock*> cases[] = {
        { "a comment block past the end of the file", &pastTheEnd },
        { "a comment block whose vendor text is longer than it", &contradictingComment },
        { "empty STREAMINFO blocks", &strayStreamInfos },
        { "a comment block claiming more comments than it holds", &moreCommentsThanItHolds },
        { "a picture block longer than what it holds", &pictureLongerThanItHolds },
        { "a comment past the end of its block", &commentPastItsBlock },
    };

    // Both settings and both ways of writing are tried on each of the six inputs, 24 runs in all.
    for (bool interop : { false, true })
        for (bool embedder : { false, true })
            for (auto& [what, bytes] : cases)
            {
                SCOPED_TRACE (juce::String (what) + (embedder ? ", embedder" : ", write-back") + (interop ? ", interop" : ""));
                flacInterop = interop;
                // A new folder for each run, so that the count of its entries at the end speaks
                // for this run alone.
                const qltest::TempFolder folder;
                const auto file = folder.child ("damaged.flac");
                ASSERT_TRUE (file.replaceWithData (bytes->getData(), bytes->getSize()));
                // Guards the point of the test: were the file already refused on reading, a
                // refused write would say nothing about the check made before writing.
                ASSERT_TRUE (FlacMetadata (file, true, "FLAC").hasFlacData());   // the chain itself reads

                auto record = boost::make_shared<QLCFDictionary>();
                record->setString ("Fuzzed write", "Description");
                record->setString ("12 Dec 2026 10:00:00", "EmbedDate");
                bool written = false;
                if (embedder)
                {
                    // The embedder reports through a juce::Result and the gateway's writer through
                    // a bool; both end up in `written`, so the checks below serve either way.
                    written = QLMetadataChunkReaders::embedRecord (file, *record).wasOk();
                }
                else
                {
                    QLAudioScanner scanner (file);
                    std::unique_ptr<MetadataIO> io (scanner.openMetadataIO (true, false, false));
                    ASSERT_NE (nullptr, io);
                    written = io->writeRecord (record, true, false, nullptr, true, false);
                }
                // These three inputs may be refused or written, depending on the path and the
                // setting. The other three must be refused in every run.
                if (bytes == &moreCommentsThanItHolds || bytes == &pictureLongerThanItHolds || bytes == &commentPastItsBlock)
                {
                    // Either way metaflac reads the file afterwards: refused, it is as it was;
                    // written (with interop the comment block is made anew), it is whole.
                    EXPECT_EQ (qltest::runExternalTool ({ "metaflac", "--list", file.getFullPathName() }).exitCode, 0);
                    // A written file rightly differs from its input, so the checks for an
                    // untouched file are passed over.
                    if (written)
                        continue;
                }
                EXPECT_FALSE (written);
                juce::MemoryBlock after;
                file.loadFileAsData (after);
                // Refusing is not enough: the file must be byte for byte what it was before.
                EXPECT_TRUE (after == *bytes);
                // Directories and hidden entries are counted too, so a temporary copy under a
                // hidden name would also show.
                EXPECT_EQ (1, file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"));   // no copy left
            }
}

TEST_F (FlacFixture, ACommentNamedWithABytePastAsciiStillLetsTheRecordReadBack)
{
    // The write-back fuzz target's finding: the comment "CHAP\xb4ER001" became an element of the
    // own block that the XML reader refuses, so the whole record was lost from the file the
    // embedder then reported not written (and left changed).
    juce::MemoryBlock bytes;
    bytes.loadFromHexString ("664c614300000022100010000000000000000bb800f000001000000000000000000000000000000000b0040000"
                             "86170000007265666572653b6365206c6962464c414320312e342e32050000000a0000005449544c453d446f6f"
                             "72150000004445534352495054494f4e3d446f6f7220736c616d1700000043484150b445523030313d30303a30"
                             "303a30312e30303012000000434841505445523030314e414d453d4869740b00000047454e52453d466f6c6579"
                             "810000400000000000000000002f6465762f73686d2f716c2d66757a7a2d7772697465000000000d0000000000"
                             "0000000000000000000000000000000000000000000000fff8690800000000000000000000ffffffffffffffff"
                             "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"
                             "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"
                             "ffffffffffffffffffffffffffffffffffffffff0000000000000a0000");

    // Unlike the damaged blocks above, this file must be accepted in all four runs, since only the
    // name of one comment is unusual.
    for (bool interop : { false, true })
        for (bool embedder : { false, true })
        {
            SCOPED_TRACE (juce::String (embedder ? "embedder" : "write-back") + (interop ? ", interop" : ""));
            flacInterop = interop;
            const qltest::TempFolder folder;
            const auto file = folder.child ("named.flac");
            // Each run starts from the same bytes in a folder of its own, not from what an earlier
            // run wrote.
            ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

            auto record = boost::make_shared<QLCFDictionary>();
            record->setString ("Fuzzed write", "Description");
            record->setString ("12 Dec 2026 10:00:00", "EmbedDate");
            if (embedder)
            {
                EXPECT_TRUE (QLMetadataChunkReaders::embedRecord (file, *record).wasOk());   // it reads the date back
            }
            else
            {
                QLAudioScanner scanner (file);
                std::unique_ptr<MetadataIO> io (scanner.openMetadataIO (true, false, false));
                ASSERT_NE (nullptr, io);
                EXPECT_TRUE (io->writeRecord (record, true, false, nullptr, true, false));
            }
            // An independent reader has to accept the written file, not only the code that wrote
            // it.
            EXPECT_EQ (qltest::runExternalTool ({ "metaflac", "--list", file.getFullPathName() }).exitCode, 0);
            // A new scanner reads from the file, so the values cannot come from the record still
            // in memory.
            const auto readBack = QLAudioScanner (file).getMetadata();
            ASSERT_NE (nullptr, readBack);
            EXPECT_EQ (juce::String ("Fuzzed write"), readBack->getString ("Description"));
            EXPECT_EQ (juce::String ("12 Dec 2026 10:00:00"), readBack->getString ("EmbedDate"));
        }
}

TEST_F (FlacFixture, AFileWithOnlyItsStreamInfoGetsTheBlocksTheRecordNeeds)
{
    for (bool interop : { false, true })
    {
        SCOPED_TRACE (interop ? "interop on" : "interop off");
        flacInterop = interop;
        const auto file = qltest::writeFlacFile (temp.child (interop ? "bare-on.flac" : "bare-off.flac"), 8000, 1, 8000, {}, 0);
        {
            // The encoder adds a comment block of its own: taken out, STREAMINFO is all there is.
            auto* chain = FLAC__metadata_chain_new();
            // libFLAC is used directly to prepare the file, so the starting point does not depend
            // on the code under test.
            ASSERT_TRUE (FLAC__metadata_chain_read (chain, file.getFullPathName().toRawUTF8()));
            auto* it = FLAC__metadata_iterator_new();
            FLAC__metadata_iterator_init (it, chain);
            // The iterator starts on STREAMINFO and moves on before each deletion, so that block
            // is never removed. Deleting steps the iterator back to the block before, from which
            // the next call reaches the following one. The `false` removes a block outright
            // instead of turning it into padding.
            while (FLAC__metadata_iterator_next (it))
                FLAC__metadata_iterator_delete_block (it, false);
            // The iterator goes before the write, which may rearrange the chain and leave
            // iterators on it invalid.
            FLAC__metadata_iterator_delete (it);
            // The first `false` keeps libFLAC from using padding, so the file is left with no
            // spare room for the record.
            ASSERT_TRUE (FLAC__metadata_chain_write (chain, false, false));
            FLAC__metadata_chain_delete (chain);
        }
        const qltest::FlacBlockList bare (file);
        // Confirms the bare start; a leftover comment block would let the write below succeed
        // without making one.
        ASSERT_TRUE (bare.applications.isEmpty() && bare.comments.isEmpty());

        writeInto (file, { { "Description", "Fuzzed write" } });
        // The record must come back under both settings, although the file had neither an own
        // block nor padding to begin with.
        EXPECT_EQ ("Fuzzed write", QLAudioScanner (file).getMetadata()->getString ("Description"));
        EXPECT_EQ (8000, QLAudioScanner (file).getMetadata()->getInt64 ("TotalFrames"));
        // The readable DESCRIPTION comment appears only with interop on, so a comment list has to
        // be made then where the file had none.
        EXPECT_EQ (interop, qltest::FlacBlockList (file).comments.contains ("DESCRIPTION=Fuzzed write"));
    }
}
}
