/*
 * Renames real sound files in a temporary folder through the Lua function qlrenamer, then looks at
 * the disk to see what moved. The fixture installs the metadata chunk readers, registers the
 * renamer and puts the folder's path in the Lua global root, which the expressions build their
 * paths from. Tests create their files with wave() before calling the renamer.
 */
#include "StdlibTestState.h"

#include "../host/ScriptingTestSupport.h"
#include "metadata/QLMetadataChunkReaders.h"
#include "scripting/stdlib/naming/LuaRenamer.h"

namespace
{
struct RenamerFixture : public qltest::ScriptingFixture
{
    // Members are destroyed in reverse order, so the Lua state closes before the folder is
    // deleted.
    qltest::TempFolder temp;
    StdlibTestState lua;

    RenamerFixture()
    {
        QLMetadataChunkReaders::install();
        registerLuaRenamer (lua);
        lua.run (("root = [[" + temp.get().getFullPathName().toStdString() + "]]").c_str());
    }

    // Writes 480 silent mono frames at 48 kHz, a 10 ms file that is a real WAV, since a file that
    // is not a sound file is refused with "invalid soundfile".
    juce::File wave (const char* name)
    {
        const auto file = temp.get().getChildFile (name);
        juce::WavAudioFormat format;
        // The writer takes ownership of the raw stream. Its destructor finishes the file as the
        // method returns, so callers see a complete WAV.
        std::unique_ptr<juce::AudioFormatWriter> out (format.createWriterFor (new juce::FileOutputStream (file), 48000, 1, 16, {}, 0));
        juce::AudioBuffer<float> buffer (1, 480);
        buffer.clear();
        out->writeFromAudioSampleBuffer (buffer, 0, 480);
        return file;
    }
};

TEST_F (RenamerFixture, RenamesASplitSetAndReturnsTheNewName)
{
    wave ("pad.L.wav");
    wave ("pad.R.wav");
    // Only the left file is named, yet its right partner must follow, and both keep their channel
    // suffix.
    EXPECT_EQ (lua.value ("qlrenamer(root .. '/pad.L.wav', 'wash')"), "wash.L.wav");
    EXPECT_TRUE (temp.get().getChildFile ("wash.L.wav").existsAsFile());
    EXPECT_TRUE (temp.get().getChildFile ("wash.R.wav").existsAsFile());
    EXPECT_FALSE (temp.get().getChildFile ("pad.R.wav").exists());
}

TEST_F (RenamerFixture, BadArgumentsAndRefusalsRaiseTheirMessages)
{
    wave ("a.wav");
    wave ("b.wav");
    temp.get().getChildFile ("notes.txt").replaceWithText ("text");
    const std::pair<const char*, const char*> cases[] = {
        { "qlrenamer(root .. '/a.wav')",              "raised: invalid parameters" },
        { "qlrenamer('', 'x')",                       "raised: invalid source file" },
        { "qlrenamer(root .. '/gone.wav', 'x')",      "raised: file not found error" },
        { "qlrenamer(root .. '/notes.txt', 'x')",     "raised: invalid soundfile" },
    };
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ (lua.value (expression), expected) << expression;

    // The renamer's own refusal, word for word, and nothing moved.
    const auto refusal = lua.value ("qlrenamer(root .. '/a.wav', '')");
    // rfind with position 0 can match only at the start, so this is a prefix test. The prefix has
    // 8 characters, so a size above 8 means the message isn't empty.
    EXPECT_EQ (refusal.rfind ("raised: ", 0), 0u) << refusal;
    EXPECT_GT (refusal.size(), 8u);
    EXPECT_TRUE (temp.get().getChildFile ("a.wav").existsAsFile());
    EXPECT_TRUE (temp.get().getChildFile ("b.wav").existsAsFile());
}
}
