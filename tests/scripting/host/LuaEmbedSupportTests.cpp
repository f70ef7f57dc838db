/*
 * Tests the Lua functions that read and write metadata chunks in audio files and work out track
 * lists, timestamps and stems. The chunk functions find their target through the global MDWriter,
 * a bare pointer to a MetadataIO; a write fills that object's chunk store and then asks it to
 * write the chunk. Most tests publish a recording writer, so they can compare the stored bytes and
 * the log of requests. The others call the functions that need no writer, check registration, or
 * send chunks through a real wave file and read them back.
 */
#include "QLTestSupport.h"
#include "LuaTestState.h"

#include "foundation/audio/QLMonitorMatrixSettings.h"
#include "metadata/formats/PCMReader.h"
#include "metadata/QLMetadataChunkReaders.h"
#include "scanning/gateway/MetadataIO.h"
#include "scripting/host/LuaEmbedSupport.h"

namespace
{
/** A writer that keeps chunks in its store and logs what it is asked to write. */
class RecordingMetadataWriter : public MetadataIO
{
public:
    RecordingMetadataWriter() : MetadataIO (juce::File(), "WAVE") {}

    // The id is logged even when the writer is set to refuse, and the refusal is what the script
    // should get back.
    bool writeStoredChunk (const juce::String& chunkId) override
    {
        writes.add (chunkId);
        return answer;
    }

    bool writeStoredChunkAs (const juce::String& storedId, const juce::String& fileChunkId) override
    {
        // Logs both names, since the store key and the id in the file can differ, as in
        // "LISTINFO>LIST".
        writes.add (storedId + ">" + fileChunkId);
        return answer;
    }

    // Copies by size, so zero bytes inside a chunk survive. A chunk that was never stored reads as
    // an empty string, just like an empty one.
    std::string stored (const juce::String& key) const
    {
        auto block = chunks.get (key);
        return block != nullptr ? std::string (static_cast<const char*> (block->getData()), block->getSize()) : std::string();
    }

    bool answer = true;
    juce::StringArray writes;
};

/** A state with the embedding functions and MDWriter pointing at a recording writer. */
struct EmbedSupport : public ::testing::Test
{
    LuaTestState lua;
    RecordingMetadataWriter writer;

    EmbedSupport()
    {
        QLMetadataChunkReaders::install();
        EXPECT_EQ (registerLuaEmbedSupport (lua), 1);
        publish (&writer);
    }

    void publish (MetadataIO* io)
    {
        // Light userdata is only an address: Lua neither owns nor frees it, so the object must
        // live as long as scripts use it. Null can be published as well, which the error test
        // does.
        lua_pushlightuserdata (lua, io);
        lua_setglobal (lua, "MDWriter");
    }

    /** Runs a chunk and gives its one result as text ("nil", "true", ...) or "error: " + message. */
    std::string result (const char* chunk)
    {
        // The inner function lets a chunk have its own return. A bare call without return suits
        // only the error cases, since tostring raises when it gets no value.
        return lua.eval ((std::string ("return tostring((function() ") + chunk + " end)())").c_str());
    }

    unsigned char byteAt (const std::string& body, size_t offset) const
    {
        // Past the end it gives 0xff, so a check for a zero byte fails on a body that is too
        // short.
        return offset < body.size() ? (unsigned char) body[offset] : 0xff;
    }
};

TEST_F (EmbedSupport, WriteBextBuildsTheFixedLayoutAndAnswersWhatTheWriterSays)
{
    EXPECT_EQ (result ("return writeBEXT {}"), "true");
    // An empty table still gives a full body of 604 zero bytes.
    EXPECT_EQ (writer.stored ("bext"), std::string (604, '\0'));
    EXPECT_EQ (writer.writes.joinIntoString (","), "bext");

    writer.answer = false;
    EXPECT_EQ (result ("return writeBEXT {}"), "false");
    writer.answer = true;

    // 2^32 is the first value that needs the high half of the time stamp. It must work as text and
    // as a number.
    for (auto* stamp : { "'4294967296'", "4294967296" })
    {
        const auto call = std::string ("return writeBEXT { BWTimeStamp = ") + stamp + ", BWCodingHistory = 'abc' }";
        EXPECT_EQ (result (call.c_str()), "true");
        const auto body = writer.stored ("bext");
        // Eight little-endian bytes at 338: the low word is 0 and the high word 1. The explicit
        // length keeps the literal from ending at its first zero.
        EXPECT_EQ (body.substr (338, 8), std::string ("\0\0\0\0\1\0\0\0", 8)) << stamp;
        // Coding history starts at 602, which leaves room for one character and a terminator, so
        // 'abc' is kept as 'a'.
        EXPECT_EQ (byteAt (body, 602), 'a');
        EXPECT_EQ (byteAt (body, 603), 0);
        EXPECT_EQ (body.size(), 604u);
    }

    // Exactly 256 characters fill the description without a terminator, and the originator starts
    // right behind it.
    EXPECT_EQ (result ("return writeBEXT { BWDescription = string.rep('d', 256), BWOriginator = 'orig' }"), "true");
    auto body = writer.stored ("bext");
    EXPECT_EQ (body.substr (0, 256), std::string (256, 'd'));
    EXPECT_EQ (body.substr (256, 5), std::string ("orig\0", 5));

    EXPECT_EQ (result ("return writeBEXT { BWDescription = string.rep('e', 300) }"), "true");
    body = writer.stored ("bext");
    EXPECT_EQ (body.substr (0, 256), std::string (256, 'e'));
    // 300 characters are cut to 256; the rest must not spill into the originator.
    EXPECT_EQ (byteAt (body, 256), 0);
}

TEST_F (EmbedSupport, WriteBextKeepsRawBytesAroundTheUmidAndNeverSplitsACharacter)
{
    // raw serves as the starting body, 700 bytes of value 7, and the fields are written over it. A
    // time stamp that is no number becomes 0.
    EXPECT_EQ (result ("return writeBEXT { raw = string.rep('\\7', 700), SMPTEID = string.rep('ab', 32), BWTimeStamp = 'x' }"), "true");
    auto body = writer.stored ("bext");
    EXPECT_EQ (body.size(), 700u);
    // 64 hex digits make 32 bytes of 0xab from offset 348. The 32 bytes after them keep what raw
    // held.
    EXPECT_EQ (body.substr (348, 32), std::string (32, '\xab'));
    EXPECT_EQ (body.substr (380, 32), std::string (32, '\7'));
    EXPECT_EQ (body.substr (338, 8), std::string (8, '\0'));
    EXPECT_EQ (byteAt (body, 0), 0);     // a missing description writes the empty text
    EXPECT_EQ (byteAt (body, 1), 7);     // and keeps what follows the terminator

    // 255 ASCII bytes and a two-byte character do not fit 256 bytes: the character goes whole.
    EXPECT_EQ (result ("return writeBEXT { BWDescription = string.rep('a', 255) .. '\\195\\169' }"), "true");
    body = writer.stored ("bext");
    EXPECT_EQ (body.substr (0, 255), std::string (255, 'a'));
    EXPECT_EQ (byteAt (body, 255), 0);

    // The raw length is 604, not the 700 stored earlier: without raw a write starts from a new
    // body, not from the stored chunk.
    EXPECT_EQ (lua.eval ("local t = getBEXT() return t.Description .. ':' .. #t.raw"),
               std::string (255, 'a') + ":604");
}

TEST_F (EmbedSupport, WriteListStoresInfoEntriesAndGetListReadsThemBack)
{
    // Only INAM gets through: ICMT is empty and ISBJX has five characters instead of four.
    EXPECT_EQ (result ("return writeLIST { INAM = 'word', ICMT = '', ISBJX = 'five' }"), "true");
    // The entry's size, 0x0a = 10, counts the four letters and six zero bytes. With INFO, the key
    // and the size field that makes 4 + 4 + 4 + 10 = 22.
    EXPECT_EQ (writer.stored ("LISTINFO"), std::string ("INFOINAM\x0a\0\0\0word\0\0\0\0\0\0", 22));
    EXPECT_EQ (writer.writes.joinIntoString (","), "LISTINFO>LIST");

    // The zeros come back as part of the value, so readers of INAM have to cut them off, as later
    // checks do with sub.
    EXPECT_EQ (lua.eval ("local t = getLIST() local n = 0 for k in pairs(t) do n = n + 1 end "
                         "return n .. ':' .. (t.INAM == 'word' .. string.rep('\\0', 6) and 'six zeros' or #t.INAM)"),
               "1:six zeros");

    // A number key is judged by its text like any other key and does not break the iteration.
    EXPECT_EQ (result ("return writeLIST { [1234] = 'num', IART = 'me' }"), "true");
    // The key 1234 has four characters as text, so it is stored and returns as the string '1234'.
    // Turning a number key into text in place would upset lua_next, which is why IART is checked
    // too.
    EXPECT_EQ (lua.eval ("local t = getLIST() return t['1234']:sub(1, 3) .. t.IART:sub(1, 2)"), "numme");

    // A LIST chunk of another type, here adtl, gives an empty table and not an error.
    writer.getChunks().set ("LISTINFO", juce::MemoryBlock ("adtlINAM", 8));
    EXPECT_EQ (lua.eval ("return tostring(next(getLIST()))"), "nil");
}

TEST_F (EmbedSupport, WriteIxmlBuildsTheDocumentWithAttributesAndUserFields)
{
    EXPECT_EQ (result ("return writeIXML({ PROJECT = 'P' }, nil)"), "true");
    auto text = juce::String (writer.stored ("iXML"));
    EXPECT_TRUE (text.startsWith ("<?xml")) << text;
    auto document = juce::parseXML (text);
    ASSERT_NE (document, nullptr);
    EXPECT_TRUE (document->hasTagName ("BWFXML"));
    ASSERT_NE (document->getFirstChildElement(), nullptr);
    // The version element is put in front even though the script gave none, so PROJECT comes
    // second.
    EXPECT_EQ (document->getFirstChildElement()->getTagName(), "IXML_VERSION");
    EXPECT_EQ (document->getFirstChildElement()->getAllSubText(), "1.61");
    EXPECT_EQ (document->getChildElement (1)->getTagName(), "PROJECT");

    // One argument is the iXML table itself; values take their iXML text forms.
    EXPECT_EQ (result ("return writeIXML { IXML_VERSION = '1.0', FLAG = true, WHOLE = 3.0, THIRD = 1/3, "
                       "SPEED = { NOTE = 'n' }, { INNER = 'i' }, 'dropped' }"), "true");
    document = juce::parseXML (juce::String (writer.stored ("iXML")));
    ASSERT_NE (document, nullptr);
    // The script's own '1.0' is overruled.
    EXPECT_EQ (document->getFirstChildElement()->getAllSubText(), "1.61");
    EXPECT_EQ (document->getChildElementAllSubText ("FLAG", {}), "TRUE");
    EXPECT_EQ (document->getChildElementAllSubText ("WHOLE", {}), "3");
    // Numbers are written with six significant digits, and whole ones without a decimal point.
    EXPECT_EQ (document->getChildElementAllSubText ("THIRD", {}), "0.333333");
    EXPECT_EQ (document->getChildByName ("SPEED")->getChildElementAllSubText ("NOTE", {}), "n");
    // An unnamed table adds its fields directly to the root, while the unnamed string 'dropped'
    // leaves no element.
    EXPECT_EQ (document->getChildElementAllSubText ("INNER", {}), "i");
    // Counts the version elements, since the script's value must not end up as a second one beside
    // the fixed one.
    int versions = 0;
    for (auto* child : document->getChildIterator())
        versions += child->hasTagName ("IXML_VERSION") ? 1 : 0;
    EXPECT_EQ (versions, 1);

    // The second table becomes Steinberg attributes, each with a name, a type and a value. The
    // third becomes the USER element.
    EXPECT_EQ (result ("return writeIXML({ PROJECT = 'P', USER = { OLD = 'o' } }, { MediaAlbum = 'x' }, { catid = 'A' })"), "true");
    text = juce::String (writer.stored ("iXML"));
    document = juce::parseXML (text);
    ASSERT_NE (document, nullptr) << text;
    auto* attr = document->getChildByName ("STEINBERG")->getChildByName ("ATTR_LIST")->getChildByName ("ATTR");
    ASSERT_NE (attr, nullptr) << text;
    EXPECT_EQ (attr->getChildElementAllSubText ("NAME", {}), "MediaAlbum");
    EXPECT_EQ (attr->getChildElementAllSubText ("TYPE", {}), "string");
    EXPECT_EQ (attr->getChildElementAllSubText ("VALUE", {}), "x");
    auto* user = document->getChildByName ("USER");
    ASSERT_NE (user, nullptr);
    // User keys are written in upper case, catid as CATID.
    EXPECT_EQ (user->getChildElementAllSubText ("CATID", {}), "A");
    // The third argument replaces the USER table inside the first; the two are not merged.
    EXPECT_EQ (user->getChildByName ("OLD"), nullptr);

    EXPECT_EQ (lua.eval ("local t = getIXML() return t.PROJECT .. t.IXML_VERSION .. t.USER.CATID"), "P1.61A");
    // A root without children reads as an empty table.
    writer.getChunks().set ("iXML", juce::MemoryBlock ("<BWFXML/>", 9));
    EXPECT_EQ (lua.eval ("return tostring(next(getIXML()))"), "nil");
}

// A track list of tens of thousands of tracks (close to a megabyte of iXML) is read whole.
TEST_F (EmbedSupport, GetIxmlReadsAWholeLongTrackList)
{
    constexpr int tracks = 64000;
    juce::MemoryOutputStream text;
    text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><BWFXML><PROJECT>P</PROJECT><TRACK_LIST>";
    for (int i = 1; i <= tracks; ++i)
        text << "<TRACK><CHANNEL_INDEX>" << i << "</CHANNEL_INDEX><NAME>T" << i << "</NAME></TRACK>";
    text << "</TRACK_LIST></BWFXML>";
    writer.getChunks().set ("iXML", text.getMemoryBlock());

    // Repeated elements come back as a list whose entries each hold a TRACK table. The count
    // together with the first and last names would reveal a list that was cut short.
    EXPECT_EQ (lua.eval ("local t = getIXML() local list = t.TRACK_LIST "
                         "return t.PROJECT .. #list .. list[1].TRACK.NAME .. list[#list].TRACK.NAME"),
               "P" + std::to_string (tracks) + "T1T" + std::to_string (tracks));
}

TEST_F (EmbedSupport, AxmlMarkAndId3ChunksComeFromTheParser)
{
    EXPECT_EQ (result ("return writeAXML 'USABC1234567'"), "true");
    const auto axml = writer.stored ("axml");
    // The chunk is the XML text followed by as many zero bytes, so half its size is where the text
    // ends.
    const auto half = axml.size() / 2;
    // With an empty chunk the comparison of the zero half would pass without testing anything.
    ASSERT_GT (half, 0u);
    EXPECT_NE (axml.substr (0, half).find ("<dc:identifier>ISRC:USABC1234567</dc:identifier>"), std::string::npos);
    EXPECT_EQ (axml.substr (half), std::string (half, '\0'));
    EXPECT_EQ (axml.find ('\n'), std::string::npos);

    EXPECT_EQ (result ("return clearMARK()"), "true");
    // Clearing stores two zero bytes under MARK and has them written; the chunk is not removed
    // from the store.
    EXPECT_EQ (writer.stored ("MARK"), std::string (2, '\0'));

    EXPECT_EQ (result ("return writeID3 { ID3_TITLE = 'T' }"), "true");
    // The key ends in a space, because chunk ids have four characters.
    const auto id3 = writer.stored ("ID3 ");
    EXPECT_EQ (id3.substr (0, 3), "ID3");
    EXPECT_NE (id3.find ("TIT2"), std::string::npos);
    EXPECT_EQ (writer.writes.joinIntoString (","), "axml,MARK,ID3 ");

    // The frames a reader found are read back under their record keys.
    juce::ValueTree frames ("ID3VT");
    frames.setProperty ("TIT2", "Title", nullptr);
    juce::MemoryOutputStream tree;
    frames.writeToStream (tree);
    // The parsed frames sit under their own key, apart from the binary "ID3 " chunk. That chunk
    // still holds the title 'T' from above, so "Title" can only come from this tree.
    writer.getChunks().set ("ID3VT", tree.getMemoryBlock());
    EXPECT_EQ (result ("return getID3().ID3_TITLE"), "Title");
}

TEST_F (EmbedSupport, ArgumentAndWriterErrorsRaiseTheirTextsBeforeAnythingIsStored)
{
    struct Case { const char* call; const char* error; };
    const Case argumentCases[] = {
        { "writeBEXT()", "invalid parameters" },          { "writeBEXT({}, {})", "invalid parameters" },
        { "writeBEXT 'x'", "invalid parameters" },        { "writeLIST()", "invalid parameters" },
        { "writeIXML 'x'", "invalid parameters" },        { "writeIXML({}, {}, {}, {})", "invalid parameters" },
        { "writeAXML {}", "invalid parameters" },         { "writeID3()", "invalid parameters" },
        { "fillUserTable({}, {})", "invalid parameters" }, { "fillUserTable({}, {}, 'k')", "invalid parameters" },
        { "fillUserTable('r', {}, {})", "invalid parameters" }, { "calculateTimestamp({})", "invalid parameters" },
    };
    // The messages must match exactly, so they carry no script name or line number.
    for (auto& c : argumentCases)
        EXPECT_EQ (result (c.call), std::string ("error: ") + c.error) << c.call;

    // Two kinds of unusable writer: first a table, which is no pointer at all, then a null
    // pointer.
    for (bool nullWriter : { false, true })
    {
        if (nullWriter)
            publish (nullptr);
        else
            lua.run ("MDWriter = {}");

        const char* writerCalls[] = { "getBEXT()", "writeBEXT {}", "writeLIST { INAM = 'a' }", "clearMARK()",
                                      "writeIXML {}", "writeAXML 'A'", "getID3()", "getIXML()", "getLIST()" };
        for (auto* call : writerCalls)
            EXPECT_EQ (result (call), "error: invalid writer") << call << nullWriter;
        // writeID3 tells the two apart: a null pointer gets past its writer check and fails at the
        // chunks.
        EXPECT_EQ (result ("writeID3 {}"), nullWriter ? "error: invalid chunks" : "error: invalid writer");
    }
    EXPECT_TRUE (writer.getChunks().isEmpty());
    EXPECT_TRUE (writer.writes.isEmpty());
    // writeComment is registered but returns no values at all.
    EXPECT_EQ (lua.eval ("return tostring(select('#', writeComment(1, 2)))"), "0");
}

// Each list entry is flattened to its channel index, interleave index and name. Channels that the
// layout does not name get a made-up one: "Track(2)" with the flag set, but "Track3" in the last
// case, which passes no flag.
TEST_F (EmbedSupport, TrackListsFollowTheLayoutTheMatrixAndTheStem)
{
    EXPECT_EQ (lua.eval ("local t = evaluateMonitorMatrix({ ixmlTrackLayout = 'Boom' }, { Channels = 2 }, {}, true) "
                         "local s = '' for i, e in ipairs(t) do s = s .. e.CHANNEL_INDEX .. e.INTERLEAVE_INDEX .. e.NAME .. ';' end return s"),
               "11Boom;22Track(2);");
    // With neither routes nor a layout there is nothing to list, so the result is nil and not an
    // empty table.
    EXPECT_EQ (result ("return evaluateMonitorMatrix({ _monitormatrix = '<monitormatrix/>' }, { Channels = 2 }, {})"), "nil");

    // The position in the layout gives the channel index and the number in brackets the interleave
    // index: 'A (2)' comes first, so it has channel 1 and interleave 2.
    EXPECT_EQ (lua.eval ("local t = evaluateIXMLTracks({ ixmlTrackLayout = 'A (2),B (1)' }, { Channels = 2 }, {}) "
                         "local s = '' for i, e in ipairs(t) do s = s .. e.CHANNEL_INDEX .. e.INTERLEAVE_INDEX .. e.NAME .. ';' end return s"),
               "12A;21B;");
    // Stem 3 of 4 takes the third name and channel index 3, while its own file has a single
    // interleaved track. pairs is used for the count so that entries under other keys would show
    // up.
    EXPECT_EQ (lua.eval ("local t = evaluateIXMLTracks({ ixmlTrackLayout = 'a,b,c,d' }, { Channels = 1 }, { totalstems = 4, currentstem = 3 }) "
                         "local n = 0 for k in pairs(t) do n = n + 1 end "
                         "return n .. ':' .. t[1].CHANNEL_INDEX .. t[1].INTERLEAVE_INDEX .. t[1].NAME"),
               "1:31c");
    EXPECT_EQ (result ("return evaluateIXMLTracks({}, {}, {})"), "nil");

    // Without the flag a layout still names the stem's tracks, cut before " (".
    EXPECT_EQ (lua.eval ("local t = evaluateMonitorMatrix({ ixmlTrackLayout = 'Mic (1),Boom' }, { Channels = 3 }, {}) "
                         "return t[1].NAME .. t[1].CHANNEL_INDEX .. t[2].NAME .. t[3].NAME .. t[3].CHANNEL_INDEX"),
               "Mic1BoomTrack3");
}

// The two routes cross the first two channels, counted from 0. For stem 2 of 2 the list has one
// entry, with channel index 1 and the layout's second name, Lav.
TEST_F (EmbedSupport, ARoutedMatrixNamesTheTracksOfTheLegThatTakesTheStem)
{
    QLMonitorMatrixSettings swapped;
    swapped.clear();
    swapped.setRoute (0, 1);
    swapped.setRoute (1, 0);
    // The matrix travels as XML text in a global, which avoids quoting it inside a Lua literal.
    lua_pushstring (lua, swapped.toXmlText().toRawUTF8());
    lua_setglobal (lua, "matrix");

    EXPECT_EQ (lua.eval ("local t = evaluateMonitorMatrix({ _monitormatrix = matrix, ChannelLayout = 'L' }, { Channels = 2 }, {}) "
                         "local s = '' for i, e in ipairs(t) do s = s .. e.CHANNEL_INDEX .. e.INTERLEAVE_INDEX .. e.NAME .. ';' end return s"),
               "11L;22Track(2);");
    // One stem of a split set: one entry, without an interleave index.
    EXPECT_EQ (lua.eval ("local t = evaluateMonitorMatrix({ _monitormatrix = matrix, ixmlTrackLayout = 'Boom,Lav' }, { Channels = 1 }, "
                         "{ totalstems = 2, currentstem = 2 }) return #t .. t[1].CHANNEL_INDEX .. tostring(t[1].INTERLEAVE_INDEX) .. t[1].NAME"),
               "11nilLav");
}

TEST_F (EmbedSupport, TimestampsAndUserTablesAreDerivedFromTheRecord)
{
    // In seconds: the stamp is 48000 / 48000 = 1, the in point is half of 480000 frames = 5, and
    // the handle takes off 1. That leaves 5 seconds, or 480000 samples at the new rate of 96000.
    EXPECT_EQ (result ("return calculateTimestamp({ BWTimeStamp = 48000, _XferSrcSR = 48000, _XferTotalFrames = 480000, "
                       "_XferInPoint = 0.5, _XferHandleIn = 1 }, { SampleRate = 96000 })"), "480000");
    // Without the transfer fields the stamp is returned as it is, whatever the sample rate.
    EXPECT_EQ (result ("return calculateTimestamp({ BWTimeStamp = 1234 }, { SampleRate = 96000 })"), "1234");

    // The text "112" is the count 1 followed by SCENE's value '12'. The record has no Take, and
    // TAKE from the second table is not carried over.
    EXPECT_EQ (lua.eval ("local t = fillUserTable({ Scene = '12' }, { TAKE = '3' }, { 'Scene', 'Take' }) "
                         "local n = 0 for k in pairs(t) do n = n + 1 end return n .. t.SCENE"),
               "112");
}

TEST_F (EmbedSupport, FindStemsGivesTheMembersOfASplitSet)
{
    qltest::TempFolder folder;
    // The files hold four bytes and no audio, so the set has to be recognised without sound data.
    for (auto* name : { "pad.L.wav", "pad.R.wav", "lone.wav" })
        folder.child (name).replaceWithText ("RIFF");

    const auto script = "local paths, suffixes = findStems('" + folder.child ("pad.L.wav").getFullPathName().toStdString() + "') "
                        "return #paths .. paths[1] .. paths[2] .. suffixes[1] .. suffixes[2]";
    // Two members, their paths with L before R, then the suffixes in the same order.
    const auto expected = "2" + folder.child ("pad.L.wav").getFullPathName().toStdString()
                          + folder.child ("pad.R.wav").getFullPathName().toStdString() + "LR";
    EXPECT_EQ (lua.eval (script.c_str()), expected);

    // A folder counts as no file, while an existing file without partners gets a message of its
    // own.
    EXPECT_EQ (result (("findStems('" + folder.get().getFullPathName().toStdString() + "')").c_str()), "error: file not found");
    EXPECT_EQ (result (("findStems('" + folder.child ("lone.wav").getFullPathName().toStdString() + "')").c_str()), "error: No stems found");
}

TEST (EmbedSupportRegistration, GlobalsAreSetInTheirOrderAndFindStemsAlone)
{
    LuaTestState lua;
    // __newindex fires only for keys that do not exist yet, so each new global is noted once.
    // rawset does the storing, because a plain assignment would call the handler again.
    lua.run ("setmetatable(_G, { __newindex = function(t, k, v) rawset(t, 'order', (rawget(t, 'order') or '') .. k .. ' ') rawset(t, k, v) end })");
    EXPECT_EQ (registerLuaEmbedSupport (lua), 1);
    EXPECT_EQ (lua.eval ("return order"),
               "writeID3 getBEXT writeBEXT writeLIST clearMARK writeIXML writeAXML getID3 fillUserTable getIXML "
               "getLIST evaluateMonitorMatrix evaluateIXMLTracks calculateTimestamp findStems writeComment ");

    // A new state starts with an empty record, so whatever else registerFindStems might set would
    // show.
    LuaTestState alone;
    alone.run ("setmetatable(_G, { __newindex = function(t, k, v) rawset(t, 'order', (rawget(t, 'order') or '') .. k .. ' ') rawset(t, k, v) end })");
    EXPECT_EQ (registerFindStems (alone), 1);
    EXPECT_EQ (alone.eval ("return order"), "findStems ");
}

TEST (EmbedSupportRoundTrip, ChunksWrittenByAScriptAreInTheWaveFileAfterwards)
{
    // No fixture is used here, so the chunk readers are installed by the test itself.
    QLMetadataChunkReaders::install();
    qltest::TempFolder folder;
    const auto file = folder.child ("take.wav");
    {
        juce::WavAudioFormat format;
        // On success the writer owns the stream. Both go at the end of this block, which completes
        // the file before a reader opens it.
        std::unique_ptr<juce::AudioFormatWriter> out (format.createWriterFor (new juce::FileOutputStream (file), 48000, 1, 16, {}, 0));
        ASSERT_NE (out, nullptr);
        juce::AudioBuffer<float> buffer (1, 480);
        buffer.clear();
        out->writeFromAudioSampleBuffer (buffer, 0, 480);
    }

    LuaTestState lua;
    ASSERT_EQ (registerLuaEmbedSupport (lua), 1);
    {
        // This reader ends with the block, so the later checks see what reached the file and not
        // its chunk store. MDWriter must be set again before the next script runs, since its
        // pointer is stale by then.
        PCMReader reader (file, "WAVE");
        lua_pushlightuserdata (lua, &reader);
        lua_setglobal (lua, "MDWriter");
        EXPECT_EQ (lua.eval ("return tostring(writeBEXT { BWDescription = 'Round', BWTimeStamp = 96000 }) .. "
                             "tostring(writeLIST { INAM = 'trip' }) .. tostring(writeIXML { PROJECT = 'P' })"),
                   "truetruetrue");
    }

    PCMReader after (file, "WAVE");
    lua_pushlightuserdata (lua, &after);
    lua_setglobal (lua, "MDWriter");
    // sub(1, 4) drops the zero bytes stored behind the INAM value.
    EXPECT_EQ (lua.eval ("local b = getBEXT() return b.Description .. tostring(b.BWTimeStamp) .. getLIST().INAM:sub(1, 4) .. getIXML().PROJECT"),
               "Round96000tripP");

    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> audio (format.createReaderFor (new juce::FileInputStream (file), true));
    ASSERT_NE (audio, nullptr);
    // The audio must still have its 480 samples after three chunks were written into the file.
    EXPECT_EQ (audio->lengthInSamples, 480);
}
}
