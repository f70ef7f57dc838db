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
    "</TRACK_LIST><USER><MIC>MKH 416</MIC></USER><SYNC_POINT_LIST><SYNC_POINT_COUNT>2</SYNC_POINT_COUNT>"
    "<SYNC_POINT><SYNC_POINT_TYPE>RELATIVE</SYNC_POINT_TYPE><SYNC_POINT_FUNCTION>SLATE_GENERIC</SYNC_POINT_FUNCTION>"
    "<SYNC_POINT_LOW>12000</SYNC_POINT_LOW><SYNC_POINT_HIGH>0</SYNC_POINT_HIGH></SYNC_POINT>"
    "<SYNC_POINT><SYNC_POINT_TYPE>RELATIVE</SYNC_POINT_TYPE><SYNC_POINT_FUNCTION>SLATE_GENERIC</SYNC_POINT_FUNCTION>"
    "<SYNC_POINT_LOW>72000</SYNC_POINT_LOW><SYNC_POINT_HIGH>0</SYNC_POINT_HIGH></SYNC_POINT></SYNC_POINT_LIST></BWFXML>";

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

/** Every value exiftool reads under that name, in the file's order, joined with ",". */
juce::String tagsOf (const juce::StringArray& lines, const juce::String& name)
{
    juce::StringArray values;
    for (auto& line : lines)
        if (line.upToFirstOccurrenceOf (":", false, false).trim() == name)
            values.add (line.fromFirstOccurrenceOf (":", false, false).trim());
    return values.joinIntoString (",");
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
            // Of the sync points, at 0.25 s and 1.5 s, the one within the second the file holds,
            // counted at 96 kHz.
            EXPECT_EQ (tagOf (tags, "BwfxmlSyncPointListSyncPointCount"), "1");
            EXPECT_EQ (tagsOf (tags, "BwfxmlSyncPointListSyncPointSyncPointLow"), "24000");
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

// A selection of a production take, 1.0 s to 2.0 s of three, transferred as a slice: the slice
// holds the samples of the selection, its bext time reference and the iXML time stamp are the
// in point's time (the source's 14.4 s plus 1 s), the source's iXML travels as it does with the
// whole file, and its sync points count from the slice's first sample.
TEST_F (ShippedTransferEmbed, ASlicesIxmlIsTheSourcesWithTheTimeOfItsInPoint)
{
    folders.source.getParentDirectory().createDirectory();
    const auto made = folders.temp.child ("made.wav");
    ASSERT_TRUE (qltest::runToolOrFail ({ "sox", "-n", "-r", "48000", "-b", "24", "-c", "2", made.getFullPathName(),
                                          "synth", "3", "sine", "300", "sine", "440" }));
    ASSERT_TRUE (qltest::runToolOrFail ({ "ffmpeg", "-loglevel", "error", "-y", "-i", made.getFullPathName(), "-c", "copy",
                                          "-write_bext", "1", "-metadata", "description=Boom pass, left to right",
                                          "-metadata", "time_reference=691200", folders.source.getFullPathName() }));
    ASSERT_TRUE (appendChunk (folders.source, "iXML", sourceIxml));

    auto record = recordOf (folders.source);
    record->setDouble (1.0 / 3.0, "InPoint");
    record->setDouble (2.0 / 3.0, "OutPoint");
    options.setProperty ("bitDepth", 24, nullptr);
    auto conversion = std::make_unique<QLFileConversion> (false, options);
    ASSERT_EQ (conversion->setupSound (folders.source.getFullPathName(), record, folders.folderPath(), QLFileConversion::overwrite), "");
    ASSERT_EQ (conversion->runAndWait (nullptr), 48000);
    ASSERT_EQ (conversion->getTransferredFiles().size(), 1);
    const juce::File slice (conversion->getTransferredFiles()[0]);

    const auto tags = exifLines (slice);
    const std::pair<const char*, const char*> expected[] = {
        { "TimeReference", "739200" }, { "BwfxmlProject", "Night Shoot" }, { "BwfxmlScene", "12A" }, { "BwfxmlTake", "3" },
        { "BwfxmlUserMic", "MKH 416" }, { "BwfxmlSpeedTimestampSamplesSinceMidnightLo", "739200" },
        { "BwfxmlSpeedTimestampSampleRate", "48000" }, { "BwfxmlTrackListTrackName", "Boom" },
    };
    for (const auto& [name, value] : expected)
        EXPECT_EQ (tagOf (tags, name), value) << name << "\n" << tags.joinIntoString ("\n");
    // Of the source's sync points (0.25 s and 1.5 s), the one inside the selection, half a second
    // into the slice.
    EXPECT_EQ (tagOf (tags, "BwfxmlSyncPointListSyncPointCount"), "1");
    EXPECT_EQ (tagsOf (tags, "BwfxmlSyncPointListSyncPointSyncPointLow"), "24000");

    // The slice's samples are the selection's, frame for frame.
    const auto selection = folders.temp.child ("selection.raw"), written = folders.temp.child ("written.raw");
    ASSERT_TRUE (qltest::runToolOrFail ({ "sox", folders.source.getFullPathName(), "-t", "s24", selection.getFullPathName(),
                                          "trim", "48000s", "48000s" }));
    ASSERT_TRUE (qltest::runToolOrFail ({ "sox", slice.getFullPathName(), "-t", "s24", written.getFullPathName() }));
    juce::MemoryBlock wanted, got;
    ASSERT_TRUE (selection.loadFileAsData (wanted) && written.loadFileAsData (got));
    EXPECT_EQ (got.getSize(), (size_t) 48000 * 2 * 3);
    EXPECT_TRUE (got == wanted);
    for (const auto& alert : alerts.alerts())
        ADD_FAILURE() << alert.title << ": " << alert.text;
}
