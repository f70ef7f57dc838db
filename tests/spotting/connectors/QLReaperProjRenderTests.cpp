#include "QLTestSupport.h"

#include "spotting/connectors/QLReaperProjRender.h"

namespace
{
struct ProjectTest : public ::testing::Test
{
    qltest::TempFolder folder;
    juce::File sound;

    ProjectTest()
    {
        sound = folder.child ("Door Slam.wav");
        EXPECT_TRUE (qltest::writeSineWav (sound, 96000));
    }

    /** The value of the last line with the key (an item's lines come after the project's). */
    static juce::String lineValue (const juce::String& text, const juce::String& key)
    {
        juce::String value = "<missing>";
        for (const auto& line : juce::StringArray::fromLines (text))
            if (line.trimStart().startsWith (key + " "))
                value = line.trimStart().fromFirstOccurrenceOf (" ", false, false);
        return value;
    }
};

TEST_F (ProjectTest, AProjectWithoutTracksIsItsHeaderAndTheClosingBracket)
{
    auto project = QLReaperProjRender::writeProject (48000);
    const auto text = QLReaperProjRender::render (project);
    const auto expected = "<REAPER_PROJECT 0.1 \"QUILLON\" " + project["time"].toString() + "\r\n PROJOFFS 3600 0 0\r\n"
                          " MAXPROJLEN 0 600\r\n PLAYRATE 1 0 0.25 4\r\n SAMPLERATE 48000 0 0\r\n >";
    EXPECT_EQ (text, expected);

    const auto file = folder.child ("empty.rpp");
    ASSERT_TRUE (QLReaperProjRender::writeToFile (project, file));
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    EXPECT_EQ (bytes.toString(), expected);
    EXPECT_NE ((unsigned char) bytes[0], 0xef);
}

TEST_F (ProjectTest, ItemsTakeTheirOffsetLengthAndRateFromTheRegionAndPitch)
{
    struct Case { float in, out, start, stop, semitones, rate, sofs, length; };
    const Case cases[] = {
        { 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 2.0f },
        { 0.0f, 0.0f, 0.0f, 1.0f, 12.0f, 2.0f, 0.0f, 1.0f },
        { 0.25f, 0.75f, 0.0f, 1.0f, 0.0f, 1.0f, 0.5f, 1.0f },
        { 0.0f, 0.5f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 2.0f },  // playEnd 0: to the end of the file
    };
    for (const auto& c : cases)
    {
        auto project = QLReaperProjRender::writeProject (48000);
        auto track = QLReaperProjRender::addTrack (project, "Layer 1");
        QLReaperProjRender::buildTracks (track, sound, c.in, c.out, c.start, c.stop, 1.0f, c.semitones);
        const auto text = QLReaperProjRender::render (project);
        EXPECT_NEAR (lineValue (text, "PLAYRATE").upToFirstOccurrenceOf (" ", false, false).getDoubleValue(), c.rate, 1e-5);
        EXPECT_NEAR (lineValue (text, "SOFFS").getDoubleValue(), c.sofs, 1e-5);
        EXPECT_NEAR (lineValue (text, "LENGTH").getDoubleValue(), c.length, 1e-5);
        EXPECT_EQ (lineValue (text, "NCHAN"), "1");
        EXPECT_TRUE (text.contains ("<SOURCE WAVE\r\n     FILE \"" + sound.getFullPathName() + "\"\r\n"));
    }
}

TEST_F (ProjectTest, NamesAndPathsCannotBreakOrAddProjectLines)
{
    auto project = QLReaperProjRender::writeProject (48000);
    auto track = QLReaperProjRender::addTrack (project, "Layer\r\n<TRACK evil");
    auto quoted = folder.child ("say \"hi\".wav");
    ASSERT_TRUE (qltest::writeSineWav (quoted, 100));
    auto broken = folder.child ("two\nlines.wav");
    ASSERT_TRUE (qltest::writeSineWav (broken, 100));
    QLReaperProjRender::buildTracks (track, quoted, 0, 0, 0, 1, 1, 0);
    QLReaperProjRender::buildTracks (track, broken, 0, 0, 0, 1, 1, 0);
    QLReaperProjRender::buildTracks (track, sound, 0, 0, 0, 1, 1, 0);

    qltest::LogCapture log;
    const auto text = QLReaperProjRender::render (project);
    EXPECT_TRUE (text.contains ("NAME Layer  <TRACK evil\r\n"));
    EXPECT_EQ (text.removeCharacters ("\r").indexOf ("\n<TRACK evil"), -1);
    EXPECT_FALSE (text.contains ("say \""));
    EXPECT_FALSE (text.contains ("two\n"));
    EXPECT_TRUE (text.contains (sound.getFullPathName()));
    EXPECT_FALSE (text.replace ("\r\n", "").containsAnyOf ("\r\n"));
    EXPECT_TRUE (log.contains ("Reaper project: item left out"));
}
}
