// The broadcast-wave time reference of a transferred file: it counts samples at the file's own
// rate and is the time of the first sample the file holds, read by exiftool and ffprobe.
#include "ConversionTestFixtures.h"

using namespace conversiontest;

namespace
{
// The bare number exiftool prints, or -1 when the tool fails or the tag is absent, so that a
// missing reference cannot pass for one of 0.
juce::int64 exiftoolTimeReference (const juce::File& file)
{
    juce::String out;
    if (! runTool ({ "exiftool", "-n", "-s3", "-TimeReference", file.getFullPathName() }, &out))
        return -1;
    return out.trim().isEmpty() ? -1 : out.trim().getLargeIntValue();
}

// The same value by a second reader. nw=1 and nk=1 drop the section wrapper and the key, which
// leaves the number alone to be parsed.
juce::int64 ffprobeTimeReference (const juce::File& file)
{
    juce::String out;
    if (! runTool ({ "ffprobe", "-v", "error", "-show_entries", "format_tags=time_reference", "-of", "default=nw=1:nk=1",
                     file.getFullPathName() }, &out))
        return -1;
    return out.trim().isEmpty() ? -1 : out.trim().getLargeIntValue();
}
}

// InPoint is a fraction of the 2 s source, so 0.5 means 1 s: 14.4 + 1 = 15.4 s, which is 679,140
// samples at 44.1 kHz. A handle moves the start back: 14.4 + 0.5 - 0.125 = 14.775 s, or 1,418,400
// at 96 kHz. As a region the file keeps its whole length, so the in point leaves the reference at
// 14.4 s.
TEST_F (TransferFixture, TheTimeReferenceIsTheFirstWrittenSampleAtTheFilesOwnRate)
{
    // 2 s at 48 kHz that begin at 14.4 s (691,200 samples).
    const auto fields = juce::WavAudioFormat::createBWAVMetadata ("Door slam", "Recorder", "ref", juce::Time::getCurrentTime(), 691200, {});
    ASSERT_TRUE (writeWav (folders.source, 2, 96000, 48000.0, 0.25f, fields));
    // Proves that the source carries the tag and that the tool reads it, before any transfer is
    // judged by it.
    ASSERT_EQ (exiftoolTimeReference (folders.source), 691200);

    struct Case { const char* what; int rate; bool interleaved; double inPoint; double handle; bool region; juce::int64 expected; };
    const Case cases[] = {
        { "whole, at 96 kHz",                96000, true,  0.0,  0.0, false, 1382400 },   // 14.4 s
        { "whole, split, at 96 kHz",         96000, false, 0.0,  0.0, false, 1382400 },
        { "from 1 s, at 48 kHz",             48000, true,  0.5,  0.0, false, 739200 },    // 15.4 s
        { "from 1 s, at 44.1 kHz",           44100, true,  0.5,  0.0, false, 679140 },
        { "from 0.5 s with a 1/8 s handle",  96000, true,  0.25, 0.125, false, 1418400 }, // 14.775 s
        { "a region, the whole file",        96000, true,  0.5,  0.0, true,  1382400 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        options.setProperty ("sampleRate", c.rate, nullptr);
        options.setProperty ("interleaved", c.interleaved, nullptr);
        options.setProperty ("handleSize", c.handle, nullptr);
        options.setProperty ("spotAsRegion", c.region, nullptr);
        auto record = recordOf (folders.source);
        ASSERT_EQ (record->getString ("BWTimeStamp"), "691200");
        // The whole-file cases leave InPoint unset instead of storing 0.
        if (c.inPoint > 0.0)
            record->setDouble (c.inPoint, "InPoint");

        QLFileConversion conversion (false, options);
        ASSERT_EQ (conversion.setupSound (folders.source.getFullPathName(), record, folders.folderPath(), QLFileConversion::overwrite), "");
        ASSERT_GT (conversion.runAndWait (nullptr), 0);
        ASSERT_FALSE (conversion.getTransferredFiles().isEmpty());
        for (const auto& path : conversion.getTransferredFiles())
        {
            EXPECT_EQ (exiftoolTimeReference (juce::File (path)), c.expected) << path;
            EXPECT_EQ (ffprobeTimeReference (juce::File (path)), c.expected) << path;
        }
        // The next case transfers the same source into the same folder, so this case's files are
        // removed first.
        for (const auto& path : conversion.getTransferredFiles())
            juce::File (path).deleteFile();
    }
}
