/*
 * Checks how a record is stored in the QLGZ, QLED, QLXL and QUIL chunks and how it is read back.
 * The chunks are put together in memory in a KeyedMemoryBlock, by QLMetadataParser's writers or by
 * hand with the helpers below, and then pass through readOwnChunks into a record whose fields are
 * compared. What that record holds before the read matters: an empty one shows what a chunk
 * delivers, a filled one shows what a chunk has to leave alone.
 */
#include "QLTestSupport.h"
#include "ChunkFileBuilder.h"

#include "foundation/crypto/JUCEBlowFish.h"
#include "foundation/values/QLCFDictionary.h"
#include "metadata/parser/QLMetadataParser.h"
#include "scanning/gateway/KeyedMemoryBlock.h"

#include <boost/make_shared.hpp>

namespace
{
boost::shared_ptr<QLCFDictionary> recordWith (const juce::String& description)
{
    auto record = boost::make_shared<QLCFDictionary>();
    // The value comes first and the key second; both are strings, so a swapped pair still compiles
    // and stores the wrong field.
    record->setString (description, "Description");
    return record;
}

juce::String ownText (const juce::String& description)
{
    return QLMetadataParser::ownChunkText (*recordWith (description));
}

/** UTF-16 bytes of a text, big- or little-endian, after the given first unit (0 for none). */
juce::MemoryBlock utf16Body (const juce::String& text, bool bigEndian, juce::uint16 firstUnit)
{
    juce::MemoryOutputStream out;
    // The cast to short keeps the bits, so the mark 0xFEFF comes out as FF FE in little-endian
    // order and as FE FF in big-endian order.
    auto put = [&] (juce::uint16 u) { if (bigEndian) out.writeShortBigEndian ((short) u); else out.writeShort ((short) u); };
    if (firstUnit != 0)
        put (firstUnit);
    // Units are copied without decoding, so a character outside the basic plane takes two rounds.
    // The zero unit ends the loop and is therefore written separately below.
    for (auto* unit = text.toUTF16().getAddress(); *unit != 0; ++unit)
        put ((juce::uint16) *unit);
    put (0);
    return out.getMemoryBlock();
}

/** One QUIL record: marker, code 0xA9 + letters, text length, unused, text. */
void quilRecord (juce::MemoryOutputStream& out, const char* letters, const juce::String& text, int claimedLength = -1)
{
    out.writeIntBigEndian (1);
    out.writeByte ((char) 0xA9);
    out.write (letters, 3);
    // The length counts UTF-8 bytes, not characters. A claimedLength of 0 or more replaces only
    // this number; the text behind it stays as it is, which lets a test announce more bytes than
    // follow.
    out.writeShortBigEndian ((short) (claimedLength >= 0 ? claimedLength : (int) text.getNumBytesAsUTF8()));
    out.writeShortBigEndian (0);
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
}
}

// The envelope is a 4-byte big-endian length followed by whole 8-byte blocks. The length counts
// the bytes before padding: 14 bytes are padded to 16, which gives 4 + 16 = 20, and decryption
// needs the 14 to cut the padding off again.
TEST (QLMetadataParser, QledEnvelopeHoldsTheLengthAndWholeBlocks)
{
    const auto five = JUCEBlowFish::encryptWithBuiltInKey ("abcde");
    ASSERT_EQ (20u, five.getSize());
    EXPECT_EQ (14u, juce::ByteOrder::bigEndianInt (five.getData()));
    EXPECT_EQ ("abcde", JUCEBlowFish::decryptWithBuiltInKey (five));

    // A body that already fills its blocks gets no extra one: 16 bytes also give 20, and only the
    // stored length tells the two envelopes apart.
    const auto sixteen = JUCEBlowFish::encryptBytesWithBuiltInKey (juce::MemoryBlock (16, true));
    ASSERT_EQ (20u, sixteen.getSize());
    EXPECT_EQ (16u, juce::ByteOrder::bigEndianInt (sixteen.getData()));
}

// Each case drops the chunk that won the case before it, so the order is proved one step at a
// time. Every chunk carries its own name as the description, and the one that comes back shows
// which chunk was read.
TEST (QLMetadataParser, OwnChunksAreReadInOrderQlgzQledQlxlQuil)
{
    const struct { const char* name; bool qlgz, qled, qlxl; const char* expected; } cases[] = {
        { "QLGZ before QLED", true, true, true, "from QLGZ" },
        { "QLED before QLXL", false, true, true, "from QLED" },
        { "QLXL before QUIL", false, false, true, "from QLXL" },
        { "QUIL alone", false, false, false, "from QUIL" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        KeyedMemoryBlock chunks;
        if (c.qlgz)
            QLMetadataParser::writeQlgzChunk (recordWith ("from QLGZ"), chunks);
        if (c.qled)
            QLMetadataParser::writeQledChunk (recordWith ("from QLED"), chunks);
        if (c.qlxl)
            chunks.set ("QLXL", utf16Body (ownText ("from QLXL"), false, 0xFEFF));
        // QUIL is present in every case, so the first case holds all four chunks and the last
        // holds QUIL alone.
        juce::MemoryOutputStream quil;
        quilRecord (quil, "des", "from QUIL");
        chunks.set ("QUIL", quil.getMemoryBlock());

        auto record = boost::make_shared<QLCFDictionary>();
        QLMetadataParser::readOwnChunks (chunks, record);
        EXPECT_EQ (juce::String (c.expected), record->getString ("Description"));
    }
}

// The first unit of a QLXL body decides the byte order of the rest. The two marked bodies hold the
// same text and must both give "plain"; the ten bytes are a mark and four units, too little for a
// document, and must leave the description unset.
TEST (QLMetadataParser, QlxlByteOrderAndSize)
{
    const auto text = ownText ("plain");
    const struct { const char* name; juce::MemoryBlock body; bool read; } cases[] = {
        { "little-endian mark", utf16Body (text, false, 0xFEFF), true },
        { "FE FF mark: big-endian", utf16Body (text, true, 0xFEFF), true },
        // No mark: the first unit "<" (3C 00) is taken as the mark, so the rest reads big-endian.
        { "no mark", utf16Body (text, false, 0), false },
        { "ten bytes", juce::MemoryBlock (utf16Body (text, false, 0xFEFF).getData(), 10), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        KeyedMemoryBlock chunks;
        chunks.set ("QLXL", c.body);
        auto record = boost::make_shared<QLCFDictionary>();
        QLMetadataParser::readOwnChunks (chunks, record);
        EXPECT_EQ (c.read ? juce::String ("plain") : juce::String(), record->getString ("Description"));
    }

    // Read big-endian after a first "<", the text is "MAGIC>...": not a document.
    qltest::LogCapture log;
    KeyedMemoryBlock big;
    // The body starts as big-endian text without a mark, 00 3C 00 4D and so on. Overwriting the
    // first two bytes with 3C 00 turns only the "<" around, so the units behind it stay readable
    // and the parser gets real text to reject.
    auto body = utf16Body (text, true, 0);
    static_cast<char*> (body.getData())[0] = '<';
    static_cast<char*> (body.getData())[1] = 0;
    big.set ("QLXL", body);
    // The record is filled beforehand, so the check below shows that a failed parse leaves
    // existing fields alone.
    auto record = recordWith ("before");
    QLMetadataParser::readOwnChunks (big, record);
    EXPECT_EQ ("before", record->getString ("Description"));
    EXPECT_TRUE (log.contains ("xml parse error:"));
}

// Five records go in and three fields must come out. The oversized text and the unknown code are
// passed over by their length, otherwise "CAT" behind them would not be found.
TEST (QLMetadataParser, QuilCodesFillFieldsAndLongTextsAreSkipped)
{
    juce::MemoryOutputStream quil;
    quilRecord (quil, "aut", "Maker");
    quilRecord (quil, "inf", juce::String::repeatedString ("x", 2049));
    quilRecord (quil, "zzz", "unknown");
    quilRecord (quil, "CAT", "DOOR");
    // The record claims 40 bytes, but only the 7 of "Cut off" follow. It has to stay last, because
    // with another record behind it the claim would reach into that one.
    quilRecord (quil, "trt", "Cut off", 40);   // claims more than the body holds
    KeyedMemoryBlock chunks;
    chunks.set ("QUIL", quil.getMemoryBlock());

    auto record = boost::make_shared<QLCFDictionary>();
    QLMetadataParser::readOwnChunks (chunks, record);

    EXPECT_EQ ("Maker", record->getString ("Manufacturer"));
    EXPECT_FALSE (record->hasKey ("Notes"));
    EXPECT_EQ ("DOOR", record->getString ("ShortID"));
    EXPECT_EQ ("Cut off", record->getString ("TrackTitle"));
    EXPECT_EQ (3, record->count());
}

// Channels and BWTimeStamp are set on both sides with different values, and those already in the
// record must survive. The cue list is refused even though the record has none, so a missing key
// alone does not let a stored value in.
TEST (QLMetadataParser, StoredRecordNeverReplacesWhatTheFileItselfSays)
{
    auto stored = recordWith ("stored");
    stored->setInt (6, "Channels");
    stored->setString ("1", "BWTimeStamp");
    stored->setString ("<cuelist/>", "_CueMarkerList");
    stored->setString (juce::String::fromUTF8 ("caf\xc3\xa9"), "Category");
    KeyedMemoryBlock chunks;
    QLMetadataParser::writeQlgzChunk (stored, chunks);

    auto record = boost::make_shared<QLCFDictionary>();
    record->setInt (2, "Channels");
    record->setString ("48000", "BWTimeStamp");
    QLMetadataParser::readOwnChunks (chunks, record);

    EXPECT_EQ ("stored", record->getString ("Description"));
    EXPECT_EQ (juce::String::fromUTF8 ("caf\xc3\xa9"), record->getString ("Category"));
    EXPECT_EQ (2, record->getInt ("Channels"));
    EXPECT_EQ ("48000", record->getString ("BWTimeStamp"));
    EXPECT_FALSE (record->hasKey ("_CueMarkerList"));
}

// Each body fails at a different step: inflating, a length of 0, a length of 9 with only 8 bytes
// of blocks behind it, and parsing a text that breaks off. The record must come out with its one
// field unchanged.
TEST (QLMetadataParser, DamagedOwnChunksChangeNothing)
{
    const struct { const char* name; const char* key; juce::MemoryBlock body; } cases[] = {
        { "QLGZ that is no zlib stream", "QLGZ", JUCEBlowFish::encryptBytesWithBuiltInKey (qltest::bytesOf ("not zlib")) },
        { "QLED with length 0", "QLED", juce::MemoryBlock (12, true) },
        { "QLED whose length passes its blocks", "QLED", [] { auto b = juce::MemoryBlock (12, true); static_cast<char*> (b.getData())[3] = 9; return b; }() },
        { "QLED of a broken text", "QLED", JUCEBlowFish::encryptWithBuiltInKey ("<MAGIC><Description") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        KeyedMemoryBlock chunks;
        chunks.set (c.key, c.body);
        QLMetadataParser::writeQledChunk (recordWith ("QLED never read"), chunks);   // QLGZ hides it
        // The writer above has just replaced the damaged QLED with a good one, so the damaged body
        // is set again. In the QLGZ case the good QLED stays, which proves that a damaged QLGZ
        // does not fall back to it.
        if (juce::String (c.key) == "QLED")
            chunks.set ("QLED", c.body);

        auto record = recordWith ("kept");
        QLMetadataParser::readOwnChunks (chunks, record);
        EXPECT_EQ ("kept", record->getString ("Description"));
        EXPECT_EQ (1, record->count());
    }
}

// The key setting is static and outlives the chunks, so the order of calls is the test: write
// under the built-in key, switch, write and read under the setting, then put the setting back
// before the last read and before other tests run.
TEST (QLMetadataParser, OwnChunkKeyIsASettingWithTheBuiltInDefault)
{
    KeyedMemoryBlock chunks;
    QLMetadataParser::writeQledChunk (recordWith ("built in"), chunks);

    JUCEBlowFish::setOwnChunkKeySetting ("studio key");
    KeyedMemoryBlock ownKey;
    QLMetadataParser::writeQledChunk (recordWith ("studio"), ownKey);
    auto withSetting = boost::make_shared<QLCFDictionary>();
    QLMetadataParser::readOwnChunks (ownKey, withSetting);
    auto builtInUnderSetting = boost::make_shared<QLCFDictionary>();
    QLMetadataParser::readOwnChunks (chunks, builtInUnderSetting);
    JUCEBlowFish::setOwnChunkKeySetting ({});

    auto builtIn = boost::make_shared<QLCFDictionary>();
    QLMetadataParser::readOwnChunks (chunks, builtIn);

    EXPECT_EQ ("studio", withSetting->getString ("Description"));
    // Only the absence of the right text is checked, since what a wrong key decrypts to is not
    // fixed.
    EXPECT_NE ("built in", builtInUnderSetting->getString ("Description"));
    EXPECT_EQ ("built in", builtIn->getString ("Description"));
}

TEST (QLMetadataParser, OwnChunksWrittenTogetherAreTheChunksWrittenOneByOne)
{
    // A key no element can carry is left out of both, as each writer alone leaves it out.
    auto record = recordWith (juce::CharPointer_UTF8 ("Door slam \xc3\xa9 <&>"));
    record->setString ("DOORS", "Category");
    record->setString ("kept out", juce::CharPointer_UTF8 ("Comment \xc3\xa9"));

    KeyedMemoryBlock together, apart;
    QLMetadataParser::writeOwnChunks (record, together);
    QLMetadataParser::writeQledChunk (record, apart);
    QLMetadataParser::writeQlgzChunk (record, apart);

    // The comparison is byte for byte, so it holds only while the writers give equal bytes for
    // equal records; anything random or time-dependent in a chunk would break it.
    for (auto* id : { "QLED", "QLGZ" })
    {
        SCOPED_TRACE (id);
        ASSERT_NE (nullptr, together.get (id));
        ASSERT_NE (nullptr, apart.get (id));
        EXPECT_TRUE (*together.get (id) == *apart.get (id));
    }

    // Both chunks are present and QLGZ is read first, so this round trip covers the QLGZ copy;
    // QLED is covered by the comparison above.
    auto readBack = boost::make_shared<QLCFDictionary>();
    QLMetadataParser::readOwnChunks (together, readBack);
    EXPECT_EQ (record->getString ("Description"), readBack->getString ("Description"));
    EXPECT_EQ ("DOORS", readBack->getString ("Category"));
}
