/*
 * Tests the script class qlscanner on a text file and on a WAV file with cue points written by the
 * test. The fixture installs the module hooks and metadata readers before it makes the Lua state.
 * Most checks go through scannerCall, which makes a new scanner for a file and evaluates a script
 * body on it. One test instead keeps a scanner in a script global, changes its metadata record
 * from C++ and reads the markers again.
 */
#include "QLTestSupport.h"
#include "LuaTestState.h"

#include "foundation/crypto/QLChecksumFile.h"
#include "metadata/QLMetadataChunkReaders.h"
#include "scripting/host/LuaScanner.h"
#include "scripting/host/LuaScriptingInit.h"
#include "scanning/gateway/MetadataIO.h"
#include "foundation/values/QLCFDictionary.h"

namespace
{
/** A state with the common module set, qlscanner among it, and the metadata readers installed. */
struct LuaScanners : public ::testing::Test
{
    // Has to stay above lua: members are initialised in declaration order, and the state is to be
    // made with the hooks in place.
    struct ScannerHooks
    {
        ScannerHooks()
        {
            installLuaModuleHooks();
            QLMetadataChunkReaders::install();
        }
    } hooks;
    LuaTestState lua;
    qltest::TempFolder folder;

    std::string scannerCall (const juce::File& file, const char* body)
    {
        // The scanner is the local s in the body. Being made anew per call, it carries nothing
        // over from an earlier check.
        return lua.eval (("local s = qlscanner('" + file.getFullPathName().toStdString() + "') " + body).c_str());
    }
};

TEST_F (LuaScanners, ANonAudioFileHasNoMetadataButAThumbprint)
{
    const auto text = folder.child ("notes.txt");
    text.replaceWithText ("not audio");
    // getMetadata and getRawMarkers return a real nil, while getMarkers returns no value at all,
    // which select('#') counts as 0. The four answers run together as "nilnilstring0".
    EXPECT_EQ (scannerCall (text, "return tostring(s:getMetadata()) .. tostring(s:getRawMarkers()) .. type(s:getThumbprint()) "
                                  ".. select('#', s:getMarkers())"),
               "nilnilstring0");

    EXPECT_EQ (lua.eval ("return qlscanner()"), "error: pass a string to the file");
    EXPECT_EQ (lua.eval ("return qlscanner('a', 'b')"), "error: pass a string to the file");
    // A number is refused although Lua could convert it to a string.
    EXPECT_EQ (lua.eval ("return qlscanner(1)"), "error: pass a string to the file");
    EXPECT_EQ (lua.eval (("return qlscanner('" + folder.child ("gone.wav").getFullPathName().toStdString() + "')").c_str()),
               "error: invalid source file");
    EXPECT_EQ (lua.eval (("return qlscanner('" + folder.get().getFullPathName().toStdString() + "')").c_str()),
               "error: invalid source file");
}

TEST_F (LuaScanners, AWaveFileGivesItsRecordMarkersReaderAndThumbprint)
{
    const auto wave = folder.child ("hit.wav");
    {
        // Two cue points at frames 0 and 2400. The one label refers to identifier 2, so the first
        // cue stays without a label.
        juce::StringPairArray values;
        values.set ("NumCuePoints", "2");
        values.set ("Cue0Identifier", "1");
        values.set ("Cue0Offset", "0");
        values.set ("Cue1Identifier", "2");
        values.set ("Cue1Offset", "2400");
        values.set ("NumCueLabels", "1");
        values.set ("CueLabel0Identifier", "2");
        values.set ("CueLabel0Text", "Hit");
        juce::WavAudioFormat format;
        // The writer is destroyed at the end of this block, which completes the file before a
        // scanner opens it.
        std::unique_ptr<juce::AudioFormatWriter> out (format.createWriterFor (new juce::FileOutputStream (wave), 48000, 1, 16, values, 0));
        ASSERT_NE (out, nullptr);
        juce::AudioBuffer<float> buffer (1, 4800);
        for (int i = 0; i < 4800; ++i)
            buffer.setSample (0, i, (float) std::sin (i * 0.05) * 0.5f);
        out->writeFromAudioSampleBuffer (buffer, 0, 4800);
    }

    EXPECT_EQ (scannerCall (wave, "local m = s:getMetadata() return m.Filename .. ' ' .. tostring(m.TotalFrames)"), "hit.wav 4800");
    // Positions are fractions of the length: frame 2400 of 4800 gives 0.5. The cue without a label
    // comes back with the name 1.
    EXPECT_EQ (scannerCall (wave, "local t = s:getMarkers() return #t .. ':' .. t[1].name .. '@' .. t[1].position .. ','"
                                  " .. t[2].name .. '@' .. t[2].position"),
               "2:1@0,Hit@0.5");
    // A marker list stored by another program may leave a marker unnamed: its name is "".
    ASSERT_EQ (lua.run (("scanner = qlscanner('" + wave.getFullPathName().toStdString() + "') return scanner:getMetadataIO()").c_str()), "");
    // The scanner sits in a script global, so it is not collected while io is in use, and the
    // getMarkers call below works on the same scanner.
    auto* io = static_cast<MetadataIO*> (lua_touserdata (lua, -1));
    lua_pop (lua, 1);
    ASSERT_NE (io, nullptr);
    // setString takes the value first and the key second. The first mark has no id; its name has
    // to be an empty string, since joining a nil in the script would raise an error.
    io->getMetadata()->setString ("<markerlist><mark inpoint=\"0.25\"/><mark id=\"Tail\" inpoint=\"0.75\"/></markerlist>", "_MarkerList");
    EXPECT_EQ (lua.eval ("local t = scanner:getMarkers() return #t .. ':[' .. t[1].name .. ']@' .. t[1].position .. ',' .. t[2].name"),
               "2:[]@0.25,Tail");

    // The thumbprint is compared by length with the checksum computed directly for the same file.
    EXPECT_EQ (scannerCall (wave, "return type(s:getMetadataIO()) .. #s:getThumbprint() .. tostring(#s:getRawMarkers() > 0)"),
               "userdata" + std::to_string (audioChecksumForFile (wave, false).getNumBytesAsUTF8()) + "true");
}
}
