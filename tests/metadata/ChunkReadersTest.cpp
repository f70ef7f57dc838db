/*
 * Runs chunk bodies built in memory through the metadata readers and checks which record fields
 * come out. The reader tests store a body in a KeyedMemoryBlock under the key its reader looks up,
 * pass it with a record to a QLMetadataParser function, and then compare the record. Chunks and
 * record are the only state passed between test and reader, so a value put into the record
 * beforehand shows whether a reader overwrites, clears or keeps a field. One further test checks
 * the name tables of StaticInititalizerMD directly. No sound file is read.
 */
#include "QLTestSupport.h"
#include "ChunkFileBuilder.h"

#include "foundation/text/QLUTF8Text.h"
#include "foundation/values/QLCFDictionary.h"
#include "metadata/parser/QLMetadataParser.h"
#include "metadata/parser/StaticInititalizerMD.h"
#include "scanning/gateway/KeyedMemoryBlock.h"

#include <boost/make_shared.hpp>

namespace
{
// A new record for each call, so that a field stored in one case cannot satisfy the checks of
// another.
boost::shared_ptr<QLCFDictionary> emptyRecord()  { return boost::make_shared<QLCFDictionary>(); }

/** An INFO list body: "INFO", then (id, size, value, pad) for each entry. */
juce::MemoryBlock infoList (std::initializer_list<std::pair<const char*, juce::String>> entries)
{
    juce::MemoryOutputStream out;
    out.write ("INFO", 4);
    for (auto& e : entries)
    {
        out.write (e.first, 4);
        // The size is little-endian and counts the value's bytes without terminator or pad: "odd"
        // is written as size 3, three letters and one zero byte. A reader has to step over that
        // zero itself to find the next id.
        out.writeInt ((int) e.second.getNumBytesAsUTF8());
        out.write (e.second.toRawUTF8(), e.second.getNumBytesAsUTF8());
        if ((e.second.getNumBytesAsUTF8() & 1) != 0)
            out.writeByte (0);
    }
    return out.getMemoryBlock();
}

/** A zfil header: 520 bytes with signature, track count, name format, scene/take/notes. */
juce::MemoryBlock zfilHeader (int count, juce::uint32 nameFormat)
{
    // Zero-filled, because the texts below are copied without a terminator and end at the zero
    // that follows them. The 520 bytes also leave room for the track names, which the tests place
    // from offset 160 on.
    juce::MemoryBlock header (520, true);
    auto* b = static_cast<char*> (header.getData());
    b[0] = (char) 0xBC;
    b[1] = (char) 0xDE;
    // The count is kept in this one byte, so the helper can express at most 255 tracks.
    b[7] = (char) count;
    // The name format is stored big-endian: 1024 is 0x00000400 and puts 4 into b[34], zero into
    // the other three.
    b[32] = (char) (nameFormat >> 24); b[33] = (char) (nameFormat >> 16); b[34] = (char) (nameFormat >> 8); b[35] = (char) nameFormat;
    std::memcpy (b + 104, "SC12", 4);
    std::memcpy (b + 120, "T3", 2);
    std::memcpy (b + 128, "wind", 4);
    return header;
}

// Copies the text without its terminator and without a bounds check. The caller must pass a block
// that reaches past offset plus length and holds a zero after the text where the text has to end.
void putText (juce::MemoryBlock& block, size_t offset, const char* text)
{
    std::memcpy (static_cast<char*> (block.getData()) + offset, text, std::strlen (text));
}
}

// A field whose INFO entry is missing is still created, with an empty value. Artist is the
// exception: it keeps what the record held before.
TEST (QLMetadataParser, ListInfoWithOnlyANameFillsEveryMappedField)
{
    KeyedMemoryBlock chunks;
    // The key joins the chunk id and the list type, yet the body still begins with "INFO"; the
    // reader receives both.
    chunks.set ("LISTINFO", infoList ({ { "INAM", "Door" } }));   // odd size: one pad byte
    auto record = emptyRecord();
    // setString takes the value first and the key second, the reverse of what getString with a
    // default might suggest.
    record->setString ("kept", "Artist");

    QLMetadataParser::readListInfo (chunks, record);

    EXPECT_EQ ("Door", record->getString ("INAM"));
    EXPECT_EQ ("Door", record->getString ("TrackTitle"));
    EXPECT_EQ ("kept", record->getString ("Artist"));
    for (auto* field : { "URL", "Description", "Library", "Keywords", "Source", "Technician" })
    {
        EXPECT_TRUE (record->hasKey (field)) << field;
        // The default "absent" tells a key stored with an empty value from a key that does not
        // exist; a plain getString could not show the difference.
        EXPECT_EQ ("", record->getString (field, "absent")) << field;
    }
}

TEST (QLMetadataParser, ListInfoSkipsThePadByteOfAnOddValue)
{
    KeyedMemoryBlock chunks;
    // The first value has 3 bytes and the last 5, as the accented letter takes two in UTF-8, so
    // both are padded. If the pad after "odd" were taken as part of the next id, IART would not be
    // found.
    chunks.set ("LISTINFO", infoList ({ { "INAM", "odd" }, { "IART", "Foley Co" }, { "ICMT", juce::String::fromUTF8 ("caf\xc3\xa9") } }));
    auto record = emptyRecord();

    QLMetadataParser::readListInfo (chunks, record);

    EXPECT_EQ ("odd", record->getString ("INAM"));
    EXPECT_EQ ("Foley Co", record->getString ("IART"));
    EXPECT_EQ ("Foley Co", record->getString ("Artist"));
    // INFO values are Latin-1: the two UTF-8 bytes read as two characters.
    EXPECT_EQ (juce::String::fromUTF8 ("caf\xc3\x83\xc2\xa9"), record->getString ("ICMT"));
}

TEST (QLMetadataParser, ListInfoStopsAtASubChunkThatPassesTheEndOfTheList)
{
    // The second value claims more bytes than remain, though fewer than the whole list holds.
    auto body = infoList ({ { "INAM", "Door" }, { "ICMT", "long comment text" } });
    auto* bytes = static_cast<char*> (body.getData());
    // List type, first id and size, and the four bytes of "Door" make 16; four more for the second
    // id put its size field at offset 20.
    const auto secondSize = 4 + 8 + 4 + 4;
    // The body is 4 + 12 + 8 + 17 + 1 = 42 bytes, so the claim is 30. After the cut below 38 bytes
    // are left, 14 of them behind the second header: 30 passes the end of the list but is smaller
    // than the whole list, so comparing it with the total size alone would not catch it.
    const auto claim = (int) body.getSize() - 12;
    // Two bytes are enough, since the upper half of the size is already zero from the original
    // value of 17.
    bytes[secondSize] = (char) claim;
    bytes[secondSize + 1] = (char) (claim >> 8);
    body.setSize (body.getSize() - 4);

    KeyedMemoryBlock chunks;
    chunks.set ("LISTINFO", body);
    auto record = emptyRecord();
    QLMetadataParser::readListInfo (chunks, record);

    EXPECT_EQ ("Door", record->getString ("INAM"));
    // The entry is dropped whole, not shortened to the bytes that are there, while the entry
    // before it stays.
    EXPECT_FALSE (record->hasKey ("ICMT"));
    EXPECT_EQ ("", record->getString ("Description", "absent"));
}

TEST (QLMetadataParser, BextFieldsTimeStampAndLatinDescription)
{
    juce::MemoryBlock bext (610, true);
    putText (bext, 0, "Door \xE9 slam");        // not valid UTF-8: read as ISO-8859-1
    putText (bext, 256, "Recorder");
    putText (bext, 320, "2024-01-02");
    // The two halves are little-endian 32-bit numbers, low half first: 1 + 1 * 2^32 gives the
    // 4294967297 expected below.
    bext[338] = 1;                              // TimeReferenceLow 1
    bext[342] = 1;                              // TimeReferenceHigh 1
    bext[348] = 0x06; bext[349] = 0x0A; bext[350] = 0x2B;
    // The coding history starts at 602, right after the fixed part of the chunk, and replaces the
    // old Notes.
    putText (bext, 602, "A=PCM");

    KeyedMemoryBlock chunks;
    chunks.set ("bext", bext);
    auto record = emptyRecord();
    record->setString ("old notes", "Notes");
    QLMetadataParser::readBext (chunks, record);

    EXPECT_EQ (juce::String::fromUTF8 ("Door \xc3\xa9 slam"), record->getString ("Description"));
    EXPECT_EQ ("Recorder", record->getString ("BWOriginator"));
    EXPECT_EQ ("2024-01-02", record->getString ("BWDate"));
    EXPECT_EQ ("4294967297", record->getString ("BWTimeStamp"));
    EXPECT_TRUE (record->getString ("SMPTEID").startsWith ("060a2b"));
    // 64 hexadecimal digits stand for 32 bytes, the zero ones included.
    EXPECT_EQ (64, record->getString ("SMPTEID").length());
    EXPECT_EQ ("A=PCM", record->getString ("Notes"));

    // Exactly the fixed part, with no history. The same record is used again on purpose: Notes has
    // to be cleared, whereas an empty description has to leave the earlier one standing.
    juce::MemoryBlock shortBext (602, true);
    KeyedMemoryBlock shortChunks;
    shortChunks.set ("bext", shortBext);
    QLMetadataParser::readBext (shortChunks, record);
    EXPECT_EQ ("", record->getString ("Notes", "absent"));
    EXPECT_EQ (juce::String::fromUTF8 ("Door \xc3\xa9 slam"), record->getString ("Description"));   // first byte zero
}

TEST (QLMetadataParser, ZfilTrackLayoutSceneTakeAndNotes)
{
    // Names lie at 160 + 32 * i or at 160 + 20 * i. Track 1 is therefore looked for at 192 and,
    // when that is empty, at 180, which falls inside the 32 bytes of track 0. Both places are the
    // same for track 0, so it has no other name to fall back on. A null layout means the whole
    // text is not compared.
    const struct { const char* name; int count; juce::uint32 format; std::vector<std::pair<size_t, const char*>> names;
                   const char* layout; } cases[] = {
        { "32-byte names", 2, 0, { { 160, "BOOM" }, { 192, "LAV 1" } }, "BOOM (0),LAV 1 (1)" },
        { "empty 32-byte name reads the 20-byte one", 2, 0, { { 160, "BOOM" }, { 180, "SIDE" } }, "BOOM (0),SIDE (1)" },
        { "empty name of track 0", 1, 0, { { 181, "LATE" } }, " (0)" },
        { "format of 1024 and more: 20-byte names", 2, 1024, { { 160, "MS" }, { 180, "SIDE" } }, "MS (0),SIDE (1)" },
        { "track 10 has no 32-byte name", 11, 0, { { 160 + 200, "TRK10" } }, nullptr },
        { "no tracks", 0, 0, { { 160, "BOOM" } }, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto header = zfilHeader (c.count, c.format);
        for (auto& n : c.names)
            putText (header, n.first, n.second);

        KeyedMemoryBlock chunks;
        chunks.set ("zfil", header);
        auto record = emptyRecord();
        QLMetadataParser::readZfil (chunks, record);

        if (c.layout != nullptr)
            EXPECT_EQ (juce::String (c.layout), record->getString ("ixmlTrackLayout"));
        if (c.count == 0)
            EXPECT_FALSE (record->hasKey ("ixmlTrackLayout"));
        // Only the end is compared: track 10 must take its name from 160 + 10 * 20 = 360, whatever
        // the unnamed tracks before it give.
        if (c.count == 11)
            EXPECT_TRUE (record->getString ("ixmlTrackLayout").endsWith (",TRK10 (10)"));
        EXPECT_EQ ("SC12", record->getString ("Scene"));
        EXPECT_EQ ("T3", record->getString ("Take"));
        EXPECT_EQ ("wind", record->getString ("Notes"));
    }

    KeyedMemoryBlock unsigned_;
    auto wrongSignature = zfilHeader (1, 0);
    // One wrong signature byte is enough for the reader to leave the record empty, though scene,
    // take and notes are all in place.
    static_cast<char*> (wrongSignature.getData())[0] = 0;
    unsigned_.set ("zfil", wrongSignature);
    auto untouched = emptyRecord();
    QLMetadataParser::readZfil (unsigned_, untouched);
    EXPECT_EQ (0, untouched->count());
}

TEST (QLMetadataParser, IXmlUserFieldsAreNamedByTheTableOrCapitalised)
{
    KeyedMemoryBlock chunks;
    chunks.set ("iXML", qltest::bytesOf ("<BWFXML><USER><CATID>DOORWood</CATID><USERCOMMENTS>quiet</USERCOMMENTS>"
                                         "<TAPE>T1</TAPE><SUBCATEGORYFULL>DOORS-WOOD</SUBCATEGORYFULL></USER></BWFXML>"));
    auto record = emptyRecord();
    QLMetadataParser::readIXmlUser (chunks, record);

    EXPECT_EQ ("DOORWood", record->getString ("CatID"));
    EXPECT_EQ ("quiet", record->getString ("UserComments"));
    EXPECT_EQ ("T1", record->getString ("Tape"));
    EXPECT_EQ ("DOORS-WOOD", record->getString ("SubCategoryFull"));

    KeyedMemoryBlock lower;
    // A lower-case tag has to end up in the same field as CATID above.
    lower.set ("iXML", qltest::bytesOf ("<BWFXML><USER><catid>X</catid></USER></BWFXML>"));
    auto other = emptyRecord();
    QLMetadataParser::readIXmlUser (lower, other);
    EXPECT_EQ ("X", other->getString ("CatID"));

    KeyedMemoryBlock tiny;
    tiny.set ("iXML", qltest::bytesOf ("<a><USER/>"));   // ten characters: ignored
    auto untouched = emptyRecord();
    QLMetadataParser::readIXmlUser (tiny, untouched);
    EXPECT_EQ (0, untouched->count());
}

TEST (QLMetadataParser, NmixNamesAreLookedUpExactly)
{
    KeyedMemoryBlock chunks;
    // The body is a row of elements without a common root. A name missing from the table is kept
    // as written, so "showtitle" does not become Show, and an element without text adds no key.
    chunks.set ("nmix", qltest::bytesOf ("<ID3Title>Gate</ID3Title><Mood>dark</Mood><showtitle>x</showtitle><Empty></Empty>"));
    auto record = emptyRecord();
    QLMetadataParser::readNmix (chunks, record);

    EXPECT_EQ ("Gate", record->getString ("TrackTitle"));
    EXPECT_EQ ("dark", record->getString ("Mood"));
    EXPECT_EQ ("x", record->getString ("showtitle"));
    EXPECT_FALSE (record->hasKey ("Show"));
    EXPECT_FALSE (record->hasKey ("Empty"));

    KeyedMemoryBlock broken;
    broken.set ("nmix", qltest::bytesOf ("<a>unclosed"));
    auto untouched = emptyRecord();
    QLMetadataParser::readNmix (broken, untouched);
    EXPECT_EQ (0, untouched->count());
}

TEST (QLMetadataParser, UnparsableIXmlChangesNothing)
{
    // Both readers run on each text. The final count of 1 shows that neither added a key, beyond
    // the check that Scene kept its value.
    for (auto* text : { "<<BWFXML>> & <</SCENE>", "not xml at all, but long enough" })
    {
        SCOPED_TRACE (text);
        KeyedMemoryBlock chunks;
        chunks.set ("iXML", qltest::bytesOf (text));
        auto record = emptyRecord();
        record->setString ("kept", "Scene");

        QLMetadataParser::readIXml (chunks, record);
        QLMetadataParser::readIXmlUser (chunks, record);

        EXPECT_EQ ("kept", record->getString ("Scene"));
        EXPECT_EQ (1, record->count());
    }
}

TEST (StaticInititalizerMD, TablesAreCaseSensitiveAndListInfoIsInAscendingOrder)
{
    auto* tables = StaticInititalizerMD::getInstance();
    EXPECT_EQ ("Show", StaticInititalizerMD::lookUp (tables->getNmixTable(), "Showtitle"));
    // lookUp answers an unknown name with an empty string.
    EXPECT_EQ ("", StaticInititalizerMD::lookUp (tables->getNmixTable(), "showtitle"));
    EXPECT_EQ ("FXName", StaticInititalizerMD::lookUp (tables->getIXmlUserTable(), "FXNAME"));
    EXPECT_EQ ("GPSLat", StaticInititalizerMD::lookUp (tables->getIXmlUserTable(), "GPSLAT"));

    const auto& info = tables->getListInfoTable();
    // ASSERT ends the test here on a wrong size, before begin and rbegin are dereferenced on a
    // table that could be empty.
    ASSERT_EQ (16u, info.size());
    EXPECT_EQ ("IARL", info.begin()->first);
    EXPECT_EQ ("ITCH", info.rbegin()->first);
}

// Chunk texts are read as UTF-8 only where they are UTF-8: JUCE's strings read past their end on
// the forms its own check lets through (a five-byte sequence here; the fuzz target
// flac_metadata found one in an iXML block). Other bytes become U+FFFD, as QLUTF8Text decodes.
TEST (QLMetadataParser, TextsThatAreNotUtf8AreDecodedWithReplacements)
{
    const auto expected = QLUTF8Text::toString ("Door \xf8\x88\x80\x80\x80 \xff slam");
    // Guards the comparison itself: were the replacement character missing from the expected text,
    // the cases below could pass without proving any replacement.
    ASSERT_TRUE (expected.contains (juce::String::charToString ((juce::juce_wchar) 0xFFFD)));
    // The terminator is left out, so a text can end with the last byte of its chunk and a reader
    // cannot count on a zero there.
    const auto raw = [] (const char* text) { return juce::MemoryBlock (text, std::strlen (text)); };
    const char* const badBytes = "Door \xf8\x88\x80\x80\x80 \xff slam";

    const struct { const char* name; std::function<void (KeyedMemoryBlock&)> fill; std::function<void (KeyedMemoryBlock&, QLMetadataParser::Record)> read; const char* key; } cases[] = {
        { "ANNO", [&] (KeyedMemoryBlock& c) { c.set ("ANNO", raw (badBytes)); }, QLMetadataParser::readAnnotation, "Description" },
        { "bext history", [&] (KeyedMemoryBlock& c)
          {
              // 602 zero bytes are the fixed part, which makes whatever is appended the coding
              // history.
              juce::MemoryBlock bext (602, true);
              bext.append (badBytes, std::strlen (badBytes));
              c.set ("bext", bext);
          }, QLMetadataParser::readBext, "BWCodingHistory" },
        { "iXML USER", [&] (KeyedMemoryBlock& c)
          {
              auto body = raw ("<BWFXML><USER><NOTE>");
              body.append (badBytes, std::strlen (badBytes));
              body.append ("</NOTE></USER></BWFXML>", 23);
              c.set ("iXML", body);
          }, QLMetadataParser::readIXmlUser, "Note" },
        { "nmix", [&] (KeyedMemoryBlock& c)
          {
              auto body = raw ("<SCENE>");
              body.append (badBytes, std::strlen (badBytes));
              body.append ("</SCENE>", 8);
              c.set ("nmix", body);
          }, QLMetadataParser::readNmix, "SCENE" },
        { "adtl label", [&] (KeyedMemoryBlock& c)
          {
              juce::MemoryOutputStream out;
              out.write ("adtl", 4);
              out.write ("labl", 4);
              // The size covers the four-byte number written next, the 17 text bytes and the
              // terminator: 4 + 17 + 1 = 22. That is even, so no pad byte follows.
              out.writeInt (4 + (int) std::strlen (badBytes) + 1);
              out.writeInt (1);
              out.write (badBytes, std::strlen (badBytes) + 1);
              c.set ("LISTadtl", out.getMemoryBlock());
          }, QLMetadataParser::readAdtlList, "FXName" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        KeyedMemoryBlock chunks;
        c.fill (chunks);
        auto record = emptyRecord();
        c.read (chunks, record);
        EXPECT_EQ (expected, record->getString (c.key));
    }
}
