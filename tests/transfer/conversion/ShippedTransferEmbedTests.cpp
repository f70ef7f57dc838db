#include "ConversionTestFixtures.h"
#include "ExternalTool.h"

#include "app/preferences/QLApplication.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "scripting/host/LuaScriptingInit.h"

using namespace conversiontest;

namespace
{
/** The production recorder's iXML of the source: project, scene, take and the rest. */
const char* const sourceIxml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><BWFXML><IXML_VERSION>1.5</IXML_VERSION><PROJECT>Night Shoot</PROJECT>"
    "<SCENE>12A</SCENE><TAKE>3</TAKE><TAPE>DAY02</TAPE><CIRCLED>TRUE</CIRCLED><NOTE>wind &amp; rain</NOTE>"
    "<FILE_UID>SRCUID0001</FILE_UID><SPEED><FILE_SAMPLE_RATE>48000</FILE_SAMPLE_RATE>"
    "<TIMESTAMP_SAMPLES_SINCE_MIDNIGHT_HI>0</TIMESTAMP_SAMPLES_SINCE_MIDNIGHT_HI>"
    "<TIMESTAMP_SAMPLES_SINCE_MIDNIGHT_LO>691200</TIMESTAMP_SAMPLES_SINCE_MIDNIGHT_LO>"
    "<TIMESTAMP_SAMPLE_RATE>48000</TIMESTAMP_SAMPLE_RATE></SPEED><TRACK_LIST><TRACK_COUNT>2</TRACK_COUNT>"
    "<TRACK><CHANNEL_INDEX>1</CHANNEL_INDEX><INTERLEAVE_INDEX>1</INTERLEAVE_INDEX><NAME>Boom</NAME></TRACK>"
    "<TRACK><CHANNEL_INDEX>2</CHANNEL_INDEX><INTERLEAVE_INDEX>2</INTERLEAVE_INDEX><NAME>Lav</NAME></TRACK>"
    "</TRACK_LIST><USER><MIC>MKH 416</MIC></USER></BWFXML>";

/** Appends a chunk to a RIFF file and mends the RIFF size. */
bool appendChunk (const juce::File& file, const char* id, const juce::String& text)
{
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return false;
    const auto body = text.toStdString();
    juce::MemoryOutputStream out (bytes, true);
    out.write (id, 4);
    out.writeInt ((int) body.size());
    out.write (body.data(), body.size());
    if (body.size() % 2 != 0)
        out.writeByte (0);
    out.flush();
    const auto riffSize = juce::ByteOrder::swapIfBigEndian ((juce::uint32) (bytes.getSize() - 8));
    bytes.copyFrom (&riffSize, 4, 4);
    return file.replaceWithData (bytes.getData(), bytes.getSize());
}

/** Every "Tag: value" exiftool reads, duplicates kept, in the file's order. */
juce::StringArray exifLines (const juce::File& file)
{
    juce::String out;
    qltest::runToolOrFail ({ "exiftool", "-a", "-s", "-s", "-RIFF:all", "-XML:all", file.getFullPathName() }, &out);
    juce::StringArray lines;
    lines.addLines (out.trim());
    return lines;
}

juce::String tagOf (const juce::StringArray& lines, const juce::String& name)
{
    for (auto& line : lines)
        if (line.upToFirstOccurrenceOf (":", false, false).trim() == name)
            return line.fromFirstOccurrenceOf (":", false, false).trim();
    return {};
}

/** A transfer with the program's own transfer-embed module (copied where the user's module would
    be, since the test program has no Resources beside it) and the embedding functions the
    program's start-up installs. */
struct ShippedTransferEmbed : public TransferFixture
{
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter scopedAlerts { alerts };
    juce::File support = QLApplication::getInstance()->getSupportFolder();

    void SetUp() override
    {
        TransferFixture::SetUp();
        // As the program's start-up does: the embedding functions for the module's state.
        installLuaModuleHooks();
        support.createDirectory();
        const auto resources = juce::File (qltest::testPath ("source")).getChildFile ("../../src/app/exe/Resources");
        for (auto* name : { "transferembedscript.lua", "broadcastwave.lua" })
            ASSERT_TRUE (resources.getChildFile (name).copyFileTo (support.getChildFile (name))) << name;
    }

    void TearDown() override
    {
        for (auto* name : { "transferembedscript.lua", "broadcastwave.lua" })
            support.getChildFile (name).deleteFile();
        TransferFixture::TearDown();
    }
};
}

// A 48 kHz production take with a bext chunk (time reference 691200, 14.4 s) and an iXML chunk,
// transferred to 96 kHz whole and split: every written file carries the source's iXML, with the
// rate and the time stamp of the written file, and the bext description and time reference.
TEST_F (ShippedTransferEmbed, TheSourcesIxmlAndDescriptionTravelWithTheTimeAtTheWrittenRate)
{
    folders.source.getParentDirectory().createDirectory();
    const auto made = folders.temp.child ("made.wav");
    ASSERT_TRUE (qltest::runToolOrFail ({ "sox", "-n", "-r", "48000", "-b", "24", "-c", "2", made.getFullPathName(), "synth", "1", "sine", "300" }));
    ASSERT_TRUE (qltest::runToolOrFail ({ "ffmpeg", "-loglevel", "error", "-y", "-i", made.getFullPathName(), "-c", "copy",
                                          "-write_bext", "1", "-metadata", "description=Boom pass, left to right",
                                          "-metadata", "time_reference=691200", folders.source.getFullPathName() }));
    ASSERT_TRUE (appendChunk (folders.source, "iXML", sourceIxml));
    ASSERT_EQ (tagOf (exifLines (folders.source), "BwfxmlScene"), "12A");

    options.setProperty ("sampleRate", 96000, nullptr);
    options.setProperty ("bitDepth", 24, nullptr);
    for (const bool split : { false, true })
    {
        SCOPED_TRACE (split ? "split" : "interleaved");
        options.setProperty ("interleaved", ! split, nullptr);
        auto conversion = std::make_unique<QLFileConversion> (false, options);
        ASSERT_EQ (conversion->setupSound (folders.source.getFullPathName(), recordOf (folders.source), folders.folderPath(),
                                           QLFileConversion::overwrite), "");
        ASSERT_EQ (conversion->runAndWait (nullptr), 96000);

        const auto written = conversion->getTransferredFiles();
        ASSERT_EQ (written.size(), split ? 2 : 1);
        for (const auto& path : written)
        {
            SCOPED_TRACE (path.toStdString());
            const auto tags = exifLines (juce::File (path));
            EXPECT_EQ (tagOf (tags, "Description"), "Boom pass, left to right");
            EXPECT_EQ (tagOf (tags, "TimeReference"), "1382400");
            const std::pair<const char*, const char*> carried[] = {
                { "BwfxmlProject", "Night Shoot" }, { "BwfxmlScene", "12A" }, { "BwfxmlTake", "3" },
                { "BwfxmlTape", "DAY02" }, { "BwfxmlCircled", "TRUE" }, { "BwfxmlNote", "wind & rain" },
                { "BwfxmlUserMic", "MKH 416" }, { "BwfxmlSpeedFileSampleRate", "96000" },
                { "BwfxmlSpeedTimestampSamplesSinceMidnightLo", "1382400" }, { "BwfxmlSpeedTimestampSampleRate", "96000" },
            };
            for (const auto& [name, value] : carried)
                EXPECT_EQ (tagOf (tags, name), value) << name << "\n" << tags.joinIntoString ("\n");
            // The source's tracks describe the written file only when it holds both channels.
            EXPECT_EQ (tagOf (tags, "BwfxmlTrackListTrackName"), split ? "" : "Boom");

            juce::String ffprobe;
            ASSERT_TRUE (qltest::runToolOrFail ({ "ffprobe", "-v", "error", "-show_entries", "format_tags=comment,time_reference",
                                                  "-of", "default=noprint_wrappers=1", path }, &ffprobe));
            EXPECT_EQ (ffprobe.trim(), "TAG:comment=Boom pass, left to right\nTAG:time_reference=1382400");
        }
    }
    for (const auto& alert : alerts.alerts())
        ADD_FAILURE() << alert.title << ": " << alert.text;
}
