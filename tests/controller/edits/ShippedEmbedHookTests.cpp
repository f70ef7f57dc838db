/*
 * Runs the embed job over real WAV files and reads the result back with outside tools, so the
 * bytes on disk are judged and not the program's own view of them. The fixture sets up the chunk
 * readers and the program folder before a test begins, and it records alerts. The test makes two
 * files with sox and ffmpeg, points one record at each, embeds the selection, and then compares
 * tags, sample count and dirty flags. It needs sox, soxi, ffmpeg, ffprobe, exiftool and mediainfo
 * on the machine.
 */
#include "../EditsTestSupport.h"
#include "ExternalTool.h"

#include "metadata/QLMetadataChunkReaders.h"
#include "platform/alerts/QLAlertPresenter.h"

namespace qltest
{
namespace
{
/** Embed Selected with the program's own embed module on two WAV files: one with no
    broadcast-wave chunk, one whose chunk holds an older description and fields of its own. */
struct ShippedEmbedHook : public ControllerEdits
{
    // Declared before scopedAlerts, which refers to it: members are built in this order and
    // destroyed in reverse, so the recorder outlives the scope that uses it.
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter scopedAlerts { alerts };

    ShippedEmbedHook()
    {
        // As the program's start-up does: the embed is judged by reading the record back.
        QLMetadataChunkReaders::install();
        // The override is static and would outlast the fixture, so the destructor puts an empty
        // file back for the tests that follow.
        QLApplication::setProgramFolderOverride (juce::File (testPath ("binary")).getChildFile ("../../src/app"));
    }
    ~ShippedEmbedHook() override  { QLApplication::setProgramFolderOverride ({}); }

    /** What exiftool reads from the file's RIFF group, one "Tag: value" a line. */
    static juce::String riffTags (const juce::File& file)
    {
        juce::String tags;
        // With -a, repeated tags are listed too, and the doubled -s gives bare tag names without
        // padding, which is the form tagOf splits.
        runToolOrFail ({ "exiftool", "-a", "-RIFF:all", "-s", "-s", file.getFullPathName() }, &tags);
        return tags;
    }

    // Splits at the first colon and compares the whole name, so values may hold colons:
    // "DateTimeOriginal: 2024:03:05 11:12:13" gives "2024:03:05 11:12:13". The first match wins,
    // and a missing tag gives an empty string.
    static juce::String tagOf (const juce::String& tags, const juce::String& name)
    {
        for (auto& line : juce::StringArray::fromLines (tags))
            if (line.upToFirstOccurrenceOf (":", false, false).trim() == name)
                return line.fromFirstOccurrenceOf (":", false, false).trim();
        return {};
    }
};
}

TEST_F (ShippedEmbedHook, TheRecordsBroadcastFieldsReplaceWhatTheFileHeldAndTheRestStays)
{
    openLibrary (2);
    const auto plain = support.child ("sounds/plain.wav");
    const auto stale = support.child ("sounds/stale.wav");
    const auto made = support.child ("made.wav");
    plain.getParentDirectory().createDirectory();
    // Half a second at 48000 Hz is 24000 samples, the number soxi must still report after the
    // embed.
    ASSERT_TRUE (runToolOrFail ({ "sox", "-n", "-r", "48000", "-b", "24", "-c", "2", plain.getFullPathName(), "synth", "0.5", "sine", "300" }));
    ASSERT_TRUE (runToolOrFail ({ "sox", "-n", "-r", "48000", "-b", "24", "-c", "2", made.getFullPathName(), "synth", "0.5", "sine", "500" }));
    // Copies the audio unchanged and adds a broadcast-wave chunk in which every field set here
    // differs from the record's, so a leftover value is recognised.
    ASSERT_TRUE (runToolOrFail ({ "ffmpeg", "-loglevel", "error", "-y", "-i", made.getFullPathName(), "-c", "copy", "-write_bext", "1",
                                  "-metadata", "description=Old description of another take", "-metadata", "originator=Old Recorder",
                                  "-metadata", "originator_reference=OLDREF", "-metadata", "origination_date=2001-02-03",
                                  "-metadata", "origination_time=04:05:06", "-metadata", "time_reference=48000",
                                  "-metadata", "umid=0x060A2B340101010501010D4313000000AABBCCDDEEFF00112233445566778899",
                                  "-metadata", "coding_history=A=PCM,F=48000,W=24,M=stereo", stale.getFullPathName() }));
    // Taken before the embed as the reference for the fields that must survive. The assertion
    // after it makes sure that ffmpeg really wrote the old description.
    const auto staleBefore = riffTags (stale);
    ASSERT_EQ (tagOf (staleBefore, "Description"), "Old description of another take");

    const juce::File files[] = { plain, stale };
    for (int i = 0; i < 2; ++i)
    {
        auto change = boost::make_shared<QLCFDictionary>();
        change->setString (files[i].getFullPathName(), "FilePath");
        change->setString ("Heavy door slam, close", "Description");
        change->setString ("Field Recorder", "BWOriginator");
        change->setString ("FR-0042", "BWOriginatorRef");
        change->setString ("2024:03:05", "BWDate");
        change->setString ("11:12:13", "BWTime");
        // The time reference counts samples, so 691200 at 48000 Hz is 14.4 seconds; the old chunk
        // held 48000, one second.
        change->setString ("691200", "BWTimeStamp");
        library->updateRecord (ids[(size_t) i], change);
        // The flag is raised by hand so that finding it cleared at the end shows that the embed
        // counted as successful for both records.
        library->setDirtyFlag (ids[(size_t) i], true);
    }
    content.table.selectRangeOfRows (0, 2);

    // The files are read right after this call, so the job must have done its writing by the time
    // it returns.
    controller().embedSelectedJob (nullptr);

    for (const auto& file : files)
    {
        SCOPED_TRACE (file.getFileName().toStdString());
        const auto tags = riffTags (file);
        EXPECT_EQ (tagOf (tags, "Description"), "Heavy door slam, close");
        EXPECT_EQ (tagOf (tags, "Originator"), "Field Recorder");
        EXPECT_EQ (tagOf (tags, "OriginatorReference"), "FR-0042");
        EXPECT_EQ (tagOf (tags, "DateTimeOriginal"), "2024:03:05 11:12:13");
        EXPECT_EQ (tagOf (tags, "TimeReference"), "691200");

        juce::String mediainfo, ffprobe;
        ASSERT_TRUE (runToolOrFail ({ "mediainfo", "--Inform=General;%Description%", file.getFullPathName() }, &mediainfo));
        EXPECT_EQ (mediainfo.trim(), "Heavy door slam, close");
        ASSERT_TRUE (runToolOrFail ({ "ffprobe", "-v", "error", "-show_entries", "format_tags=comment,time_reference",
                                      "-of", "default=noprint_wrappers=1", file.getFullPathName() }, &ffprobe));
        // The whole output is compared, so a missing tag or an additional line fails as well as a
        // wrong value.
        EXPECT_EQ (ffprobe.trim(), "TAG:comment=Heavy door slam, close\nTAG:time_reference=691200");

        // The program's own write happened too, and the sound is whole.
        juce::String samples;
        ASSERT_TRUE (runToolOrFail ({ "soxi", "-s", file.getFullPathName() }, &samples));
        EXPECT_EQ (samples.trim(), "24000");
    }
    // The fields the record does not hold keep the file's bytes.
    const auto staleAfter = riffTags (stale);
    for (auto* name : { "BWF_UMID", "CodingHistory", "BWFVersion" })
    {
        // tagOf gives an empty string for an absent tag. Without this check, a field missing both
        // before and after would pass as preserved.
        EXPECT_NE (tagOf (staleBefore, name), "") << name;
        EXPECT_EQ (tagOf (staleAfter, name), tagOf (staleBefore, name)) << name;
    }
    EXPECT_FALSE (library->getFieldForRecID (ids[0], "_Dirty").getIntValue() != 0);
    EXPECT_FALSE (library->getFieldForRecID (ids[1], "_Dirty").getIntValue() != 0);
    // The recorder keeps alerts off the screen, so they are turned into failures here, with their
    // text; otherwise an error told to the user would go unnoticed.
    for (const auto& alert : alerts.alerts())
        ADD_FAILURE() << alert.title << ": " << alert.text;
}
}
