/*
 * Drives the script class qlfileconverter from Lua chunks and compares what setup and start return
 * with expected text. The fixture installs the module and metadata hooks, then makes a Lua state
 * and a temporary folder for silent mono WAV sources. The script global converter lives on between
 * chunks, so a test can set it up in one call and start it in another.
 */
#include "QLTestSupport.h"
#include "LuaTestState.h"

#include "metadata/QLMetadataChunkReaders.h"
#include "scripting/host/LuaScriptingInit.h"

namespace
{
struct LuaFileConverters : public ::testing::Test
{
    // Members are initialised in declaration order, so hooks has to stay above lua: the module
    // hooks are then in place before the state is made.
    struct ConverterHooks
    {
        ConverterHooks()
        {
            installLuaModuleHooks();
            QLMetadataChunkReaders::install();
        }
    } hooks;
    LuaTestState lua;
    qltest::TempFolder folder;

    std::string quoted (const juce::File& file) const  { return "'" + file.getFullPathName().toStdString() + "'"; }

    juce::File makeWave (const char* name, int frames)
    {
        const auto file = folder.child (name);
        juce::WavAudioFormat format;
        // The writer owns the stream and closes the file when it is destroyed on return, so the
        // caller gets a finished WAV.
        std::unique_ptr<juce::AudioFormatWriter> out (format.createWriterFor (new juce::FileOutputStream (file), 48000, 1, 16, {}, 0));
        juce::AudioBuffer<float> buffer (1, frames);
        buffer.clear();
        out->writeFromAudioSampleBuffer (buffer, 0, frames);
        return file;
    }
};

TEST_F (LuaFileConverters, SetupChecksItsArgumentsAndHandsTheRestToTheEngine)
{
    const auto text = folder.child ("notes.txt");
    text.replaceWithText ("not audio");
    const auto out = quoted (folder.child ("out"));
    lua.run ("converter = qlfileconverter(true, { xferOption = 0 })");

    struct Case { std::string call; std::string answer; };
    // With a record as third argument, setup answers false for the text file, where the same call
    // without one raises an error. With a third constructor argument even an empty setup() call
    // answers false.
    const Case cases[] = {
        { "return converter:setup(" + quoted (text) + ")", "error: invalid format" },
        { "return converter:setup(" + quoted (text) + ", '')", "error: Blank transfer path" },
        { "return converter:setup(" + quoted (folder.child ("gone.wav")) + ", " + out + ")", "error: Source file not found" },
        { "return converter:setup(" + quoted (text) + ", " + out + ")", "error: Unable to get metadata" },
        { "return tostring(converter:setup(" + quoted (text) + ", " + out + ", { Description = 'd' }))", "false" },
        { "return tostring(converter:setup(" + quoted (makeWave ("short.wav", 480)) + ", " + out + ", { Description = 'd' }))", "true" },
        { "return tostring(qlfileconverter(true, {}, 1):setup(" + quoted (text) + ", " + out + ", {}))", "false" },
        { "return tostring(qlfileconverter(true, {}, 1):setup())", "false" },
    };
    for (auto& c : cases)
        EXPECT_EQ (lua.eval (c.call.c_str()), c.answer) << c.call;

    EXPECT_EQ (lua.eval ("return qlfileconverter(true)"), "error: invalid parameters");
    EXPECT_EQ (lua.eval ("return tostring(converter:isTransferPathValid())"), "true");
}

TEST_F (LuaFileConverters, StartRunsTheConversionFollowingItsProgress)
{
    const auto source = makeWave ("long.wav", 48000 * 60);
    const auto out = folder.child ("out");
    lua.run (("converter = qlfileconverter(true, { fileType = 'wav', filenameScheme = '<Filename:1>', filenameLimit = 31, "
              "sampleRate = 48000, bitDepth = 16 }) assert(converter:setup(" + quoted (source) + ", " + quoted (out) + "))").c_str());

    // start returns the frame count: 60 s at 48000 Hz is 2880000. The last progress value is
    // checked for its range alone, not for reaching 1.
    EXPECT_EQ (lua.eval ("calls, last = 0, -1 "
                         "local code = converter:start(function (p) calls = calls + 1 last = p end) "
                         "return code .. ' ' .. tostring(calls >= 1) .. ' ' .. tostring(last >= 0 and last <= 1)"),
               "2880000 true true");
    EXPECT_TRUE (out.getChildFile ("long.wav").existsAsFile());

    // The converter is set up again before its second run, which has no progress callback and
    // finds the output folder already in use.
    lua.run (("assert(converter:setup(" + quoted (source) + ", " + quoted (out) + "))").c_str());
    EXPECT_EQ (lua.eval ("return tostring(converter:start())"), "2880000");
}
}
