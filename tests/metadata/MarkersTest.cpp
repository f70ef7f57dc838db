/*
 * Checks how cue points, their labels and chapter texts become the marker list of a record, and
 * how that list is written back as chunks. The helpers build chunk bodies field by field, so the
 * reading tests don't depend on the writer. Positions in a list are fractions of the sound's
 * length, so a record needs TotalFrames, and for chapters _Time, before the list is built. The
 * chunk readers leave their results in the record under keys of their own, and buildMarkerList,
 * which has to run last, turns these into _MarkerList.
 */
#include "QLTestSupport.h"

#include "foundation/values/QLCFDictionary.h"
#include "metadata/parser/QLMetadataParser.h"
#include "scanning/gateway/KeyedMemoryBlock.h"

#include <boost/make_shared.hpp>

namespace
{
// A count, then 24 bytes per point: id, a zero position, the name of the data chunk, two zero
// starts and the sample offset. An empty list gives just the 4 bytes of a zero count.
juce::MemoryBlock cueBody (std::initializer_list<std::pair<int, int>> idAndOffset)
{
    juce::MemoryOutputStream out;
    out.writeInt ((int) idAndOffset.size());
    for (auto& p : idAndOffset)
    {
        out.writeInt (p.first);
        out.writeInt (0);
        out.write ("data", 4);
        out.writeInt (0);
        out.writeInt (0);
        out.writeInt (p.second);
    }
    return out.getMemoryBlock();
}

// The size counts the cue id, the text and its zero byte, but not the pad byte that follows an odd
// body: "wood" gives n = 5, size 9 and one pad byte. Without the pad the next sub-chunk would
// begin at an odd offset.
void textSubChunk (juce::MemoryOutputStream& out, const char* id, int cueId, const juce::String& text)
{
    const auto n = (int) text.getNumBytesAsUTF8() + 1;
    out.write (id, 4);
    out.writeInt (4 + n);
    out.writeInt (cueId);
    out.write (text.toRawUTF8(), (size_t) n - 1);
    out.writeByte (0);
    if ((n & 1) != 0)
        out.writeByte (0);
}

// The 20 bytes are the cue id, the length in frames, the purpose "rgn " and 8 zero bytes for
// country, language, dialect and code page.
void regionSubChunk (juce::MemoryOutputStream& out, int cueId, int length)
{
    out.write ("ltxt", 4);
    out.writeInt (20);
    out.writeInt (cueId);
    out.writeInt (length);
    out.write ("rgn ", 4);
    out.writeInt64 (0);
}

// Text that isn't XML gives an invalid tree without children, so a child count asserted afterwards
// fails instead of a null pointer being used.
juce::ValueTree treeOf (const juce::String& text)
{
    auto xml = juce::parseXML (text);
    return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
}

boost::shared_ptr<QLCFDictionary> readMarkers (const KeyedMemoryBlock& chunks, juce::int64 totalFrames)
{
    auto record = boost::make_shared<QLCFDictionary>();
    record->setInt64 (totalFrames, "TotalFrames");
    QLMetadataParser::readAdtlList (chunks, record);
    QLMetadataParser::readCueChunk (chunks, record);
    QLMetadataParser::buildMarkerList (record);
    return record;
}
}

TEST (QLMetadataParser, CueAndLabelsGiveMarksAndRegions)
{
    juce::MemoryOutputStream adtl;
    adtl.write ("adtl", 4);
    textSubChunk (adtl, "labl", 1, "first");
    textSubChunk (adtl, "labl", 1, "Door open");      // the later label wins
    textSubChunk (adtl, "note", 1, "wood");
    regionSubChunk (adtl, 2, 44100);
    KeyedMemoryBlock chunks;
    chunks.set ("LISTadtl", adtl.getMemoryBlock());
    chunks.set ("cue ", cueBody ({ { 1, 44100 }, { 2, 88200 } }));

    // 44100 / 441000 = 0.1 and 88200 / 441000 = 0.2; the region of cue 2 ends at (88200 + 44100) /
    // 441000 = 0.3. Cue 1 has no region and so no outpoint, and cue 2 has no label, so its number
    // serves as id.
    const auto record = readMarkers (chunks, 441000);
    const auto marks = treeOf (record->getString ("_MarkerList"));

    ASSERT_EQ (2, marks.getNumChildren());
    EXPECT_EQ ("Door open", marks.getChild (0)["id"].toString());
    EXPECT_EQ ("wood", marks.getChild (0)["comment"].toString());
    EXPECT_DOUBLE_EQ (0.1, (double) marks.getChild (0)["inpoint"]);
    EXPECT_FALSE (marks.getChild (0).hasProperty ("outpoint"));
    EXPECT_EQ ("2", marks.getChild (1)["id"].toString());
    EXPECT_DOUBLE_EQ (0.2, (double) marks.getChild (1)["inpoint"]);
    EXPECT_DOUBLE_EQ (0.3, (double) marks.getChild (1)["outpoint"]);
    // Only the first label of a file names the sound.
    EXPECT_EQ ("first", record->getString ("FXName"));
    EXPECT_EQ ("first", record->getString ("CueLabel1"));
}

TEST (QLMetadataParser, AdtlListStopsAtASubChunkThatPassesTheEndOfTheList)
{
    juce::MemoryOutputStream adtl;
    adtl.write ("adtl", 4);
    textSubChunk (adtl, "labl", 1, "kept");
    adtl.write ("labl", 4);
    // Only 4 + 3 = 7 bytes follow, while the whole list has 37. A check against the whole list
    // would let 20 pass and read beyond the end.
    adtl.writeInt (20);            // fewer bytes than the whole list, more than remain
    adtl.writeInt (2);
    adtl.write ("cut", 3);
    KeyedMemoryBlock chunks;
    chunks.set ("LISTadtl", adtl.getMemoryBlock());
    ASSERT_LT (20u, chunks.get ("LISTadtl")->getSize());

    auto record = boost::make_shared<QLCFDictionary>();
    QLMetadataParser::readAdtlList (chunks, record);
    const auto names = treeOf (record->getString ("_ListMarkerList"));

    ASSERT_EQ (1, names.getNumChildren());
    EXPECT_EQ ("kept", names.getChild (0)["labl"].toString());
}

TEST (QLMetadataParser, CueChunkWithoutPointsStillReplacesAStoredMarkerList)
{
    KeyedMemoryBlock chunks;
    chunks.set ("cue ", cueBody ({}));
    auto record = boost::make_shared<QLCFDictionary>();
    record->setInt64 (1000, "TotalFrames");
    record->setString ("<markerlist><mark id=\"stored\" inpoint=\"0.5\"/></markerlist>", "_MarkerList");

    QLMetadataParser::readCueChunk (chunks, record);
    QLMetadataParser::buildMarkerList (record);

    // The empty cuelist records that a cue chunk was read, and buildMarkerList then drops the
    // stored list rather than keep a mark the file doesn't have.
    EXPECT_EQ ("cuelist", treeOf (record->getString ("_CueMarkerList")).getType().toString());
    EXPECT_FALSE (record->hasKey ("_MarkerList"));
}

TEST (QLMetadataParser, ChaptersGiveMarksWhenThereAreNoCues)
{
    auto record = boost::make_shared<QLCFDictionary>();
    record->setInt64 (7447 * 1000, "TotalFrames");
    record->setDouble (7447.0, "_Time");
    // 01:02:03.500 is 3723.5 s, half of 7447. The second time lacks the leading zero and the full
    // three decimals, and its chapter gives no mark.
    record->setString ("[{\"time\":\"01:02:03.500\",\"name\":\"Half\"},{\"time\":\"1:02:03.5\",\"name\":\"short\"}]", "VORB_CHAPTERS");

    QLMetadataParser::buildMarkerList (record);
    const auto marks = treeOf (record->getString ("_MarkerList"));

    ASSERT_EQ (1, marks.getNumChildren());
    EXPECT_EQ ("Half", marks.getChild (0)["id"].toString());
    EXPECT_DOUBLE_EQ (0.5, (double) marks.getChild (0)["inpoint"]);
}

TEST (QLMetadataParser, MarkerListIsWrittenAsCueAndAdtlChunks)
{
    auto record = boost::make_shared<QLCFDictionary>();
    record->setInt64 (100000, "TotalFrames");
    record->setString ("<markerlist>"
                       "<mark id=\"Tail\" inpoint=\"0.9\" outpoint=\"1.5\"/>"
                       "<mark id=\"abc\" comment=\"wood\" inpoint=\"0.5\"/>"
                       "<mark id=\"abcd\" inpoint=\"0.25\" outpoint=\"0.5\"/>"
                       "</markerlist>", "_MarkerList");
    KeyedMemoryBlock chunks;
    QLMetadataParser::writeMarkerChunks (chunks, record);

    // Read back: sorted by inpoint, the region past the end stops at TotalFrames.
    const auto back = readMarkers (chunks, 100000);
    const auto marks = treeOf (back->getString ("_MarkerList"));
    ASSERT_EQ (3, marks.getNumChildren());
    EXPECT_EQ ("abcd", marks.getChild (0)["id"].toString());
    EXPECT_DOUBLE_EQ (0.5, (double) marks.getChild (0)["outpoint"]);
    EXPECT_EQ ("abc", marks.getChild (1)["id"].toString());
    EXPECT_EQ ("wood", marks.getChild (1)["comment"].toString());
    EXPECT_DOUBLE_EQ (0.5, (double) marks.getChild (1)["inpoint"]);
    EXPECT_EQ ("Tail", marks.getChild (2)["id"].toString());
    EXPECT_DOUBLE_EQ (1.0, (double) marks.getChild (2)["outpoint"]);

    const auto cue = chunks.get ("cue ");
    ASSERT_NE (nullptr, cue);
    EXPECT_EQ (4u + 3 * 24, cue->getSize());
    // 4 bytes of count, 24 of the first point and 20 into the second lead to the sample offset of
    // "abc": 0.5 * 100000 = 50000. The points are thus sorted in the chunk itself.
    EXPECT_EQ (50000u, juce::ByteOrder::littleEndianInt (static_cast<const char*> (cue->getData()) + 4 + 24 + 20));

    // labl sizes count the zero byte and the pad byte: "abcd" (4 bytes) gives 10 and a pad.
    const auto adtl = chunks.get ("LISTadtl");
    ASSERT_NE (nullptr, adtl);
    const auto* bytes = static_cast<const char*> (adtl->getData());
    EXPECT_EQ (0, std::memcmp (bytes + 4, "labl", 4));
    EXPECT_EQ (10u, juce::ByteOrder::littleEndianInt (bytes + 8));
    // Behind "adtl", a header of 8 bytes and a body of 10 comes the next labl, so the region of
    // "abcd" doesn't stand between the two labels.
    EXPECT_EQ (0, std::memcmp (bytes + 4 + 8 + 10, "labl", 4));
    EXPECT_EQ (8u, juce::ByteOrder::littleEndianInt (bytes + 4 + 8 + 10 + 4));   // "abc": 3 bytes, no pad
}

TEST (QLMetadataParser, EmptyMarkerListRemovesTheChunksAndEmptyResultsKeepThem)
{
    KeyedMemoryBlock chunks;
    chunks.set ("cue ", cueBody ({ { 1, 10 } }));
    chunks.set ("LISTadtl", juce::MemoryBlock ("adtlx", 5));

    QLMetadataParser::writeCuePoints ({}, chunks);           // nothing to write: the entry stays
    EXPECT_TRUE (chunks.contains ("cue "));

    auto unparsable = boost::make_shared<QLCFDictionary>();
    unparsable->setInt64 (100, "TotalFrames");
    unparsable->setString ("not a marker list", "_MarkerList");
    // Text that doesn't parse isn't taken for an empty list, so the cue chunk survives. A list
    // that parses but holds no marks, as below, removes both chunks.
    QLMetadataParser::writeMarkerChunks (chunks, unparsable);
    EXPECT_TRUE (chunks.contains ("cue "));

    auto record = boost::make_shared<QLCFDictionary>();
    record->setInt64 (100, "TotalFrames");
    record->setString ("<markerlist/>", "_MarkerList");
    QLMetadataParser::writeMarkerChunks (chunks, record);
    EXPECT_FALSE (chunks.contains ("cue "));
    EXPECT_FALSE (chunks.contains ("LISTadtl"));
}

// The marker list is stored as the text it always was (the framework's XML form of the tree,
// values in the var's text): libraries hold it, and stored lists are compared with new ones.
TEST (QLMetadataParser, TheMarkerListKeepsItsStoredText)
{
    juce::MemoryOutputStream adtl;
    adtl.write ("adtl", 4);
    textSubChunk (adtl, "labl", 1, "Door \"open\" & <shut>");
    textSubChunk (adtl, "note", 1, "wood");
    regionSubChunk (adtl, 2, 44100);
    KeyedMemoryBlock chunks;
    chunks.set ("LISTadtl", adtl.getMemoryBlock());
    // Cue 3 at frame 1 is the earliest and still comes last in the text: reading doesn't sort by
    // position. Its 1 / 441000 is small enough to be written with an exponent.
    chunks.set ("cue ", cueBody ({ { 1, 44100 }, { 2, 88200 }, { 3, 1 } }));
    EXPECT_EQ (readMarkers (chunks, 441000)->getString ("_MarkerList"),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
               "<markerlist>\r\n"
               "  <mark id=\"Door &quot;open&quot; &amp; &lt;shut&gt;\" comment=\"wood\"\r\n"
               "        inpoint=\"0.1\"/>\r\n"
               "  <mark id=\"2\" inpoint=\"0.2\" outpoint=\"0.3\"/>\r\n"
               "  <mark id=\"3\" inpoint=\"2.267573696145125e-6\"/>\r\n"
               "</markerlist>\r\n");

    auto chapters = boost::make_shared<QLCFDictionary>();
    chapters->setInt64 (7447 * 1000, "TotalFrames");
    chapters->setDouble (7447.0, "_Time");
    // Chapters keep the order of their text too, so the later Half comes first. One second gives 1
    // / 7447, about 0.000134, which is written without an exponent.
    chapters->setString ("[{\"time\":\"01:02:03.500\",\"name\":\"Half\"},{\"time\":\"00:00:01.000\",\"name\":\"One <s>\"}]", "VORB_CHAPTERS");
    QLMetadataParser::buildMarkerList (chapters);
    EXPECT_EQ (chapters->getString ("_MarkerList"),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
               "<markerlist>\r\n"
               "  <mark id=\"Half\" inpoint=\"0.5\"/>\r\n"
               "  <mark id=\"One &lt;s&gt;\" inpoint=\"0.0001342822613132805\"/>\r\n"
               "</markerlist>\r\n");
}
