// Transfers that meet a full disk, a source shorter than its header says or a kill: the result
// says so, and the transfer folder never holds a file under a final name that is not whole.
// sox makes the sources, soxi counts what was written, and the folder is listed as any program
// would see it.
#include "ConversionTestFixtures.h"

#include "QLScopedFileSizeLimit.h"
#include "QLTestChild.h"

#include "platform/alerts/QLAlertPresenter.h"
#include "transfer/embedding/QLEmbedQueue.h"

#include <cstring>
#include <iostream>
#include <vector>

#include <unistd.h>

using namespace conversiontest;

namespace
{
/** Every file in the folder, hidden ones too, by name. */
juce::StringArray filesIn (const juce::File& folder, bool includeHidden = true)
{
    juce::StringArray names;
    const int kinds = includeHidden ? (int) juce::File::findFiles : (juce::File::findFiles | juce::File::ignoreHiddenFiles);
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", kinds))
        names.add (entry.getFile().getFileName());
    names.sort (true);
    return names;
}

/** A tmpfs of the given size mounted over the folder for its lifetime, where the machine lets a
    test mount one (root with the right to mount); isMounted says whether it did. */
class SmallFilesystem
{
public:
    SmallFilesystem (const juce::File& folder, const juce::String& size) : point (folder)
    {
        point.createDirectory();
        const auto run = qltest::runExternalTool ({ "mount", "-t", "tmpfs", "-o", "size=" + size, "tmpfs", point.getFullPathName() },
                                                  juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
        mounted = run.finished && run.exitCode == 0;
        why = run.started ? run.output.trim() : juce::String ("mount could not be started");
    }

    ~SmallFilesystem()
    {
        if (mounted)
            qltest::runExternalTool ({ "umount", point.getFullPathName() });
    }

    bool isMounted() const noexcept  { return mounted; }
    juce::String reason() const  { return why; }

private:
    juce::File point;
    bool mounted = false;
    juce::String why;
};

struct FailureFixture : public TransferFixture
{
    void SetUp() override
    {
        TransferFixture::SetUp();
        options.setProperty ("bitDepth", 24, nullptr);
    }

    /** A conversion of a copy of the record into the transfer folder, with one option set and
        the channel arrangement given. */
    std::unique_ptr<QLFileConversion> setUpWith (const QLCFDictionary& record, const char* option, const juce::var& value, bool interleaved)
    {
        options.setProperty (option, value, nullptr);
        options.setProperty ("interleaved", interleaved, nullptr);
        return setUp (boost::make_shared<QLCFDictionary> (record), folders.folder);
    }

    std::unique_ptr<QLFileConversion> setUp (boost::shared_ptr<QLCFDictionary> record, const juce::File& folder, int mode = 0)
    {
        auto conversion = std::make_unique<QLFileConversion> (true, options);
        EXPECT_EQ (conversion->setupSound (folders.source.getFullPathName(), record, folder.getFullPathName(), mode), "");
        return conversion;
    }
};

/** What a failed run left: its result, how often it signalled the failure, what it listed. */
struct FailedRun
{
    juce::int64 result = -2;
    int failures = 0;
    juce::StringArray listed;
};

/** A run that failed once, listed nothing and logged the text. */
void expectFailed (const FailedRun& run, const qltest::LogCapture& log, const juce::String& text)
{
    EXPECT_EQ (run.result, 0);
    EXPECT_EQ (run.failures, 1);
    EXPECT_TRUE (run.listed.isEmpty());
    EXPECT_TRUE (log.contains (text)) << log.lines().joinIntoString ("\n");
}

FailedRun runCounting (QLFileConversion& conversion)
{
    FailedRun run;
    auto connection = conversion.failedSignal.connect ([&run] { ++run.failures; });
    run.result = conversion.runAndWait (nullptr);
    run.listed = conversion.getTransferredFiles();
    return run;
}
}

TEST_F (FailureFixture, AWriteThatMeetsAFullDiskFailsTheTransferAndLeavesNothingUnderItsName)
{
    ASSERT_TRUE (soxSource (folders.source, 96000, 24, 2, 2.0));
    const auto record = recordOf (folders.source);

    struct Case { const char* fileType; bool interleaved; };
    const Case cases[] = { { "wav", true }, { "wav", false }, { "aif", true }, { "flac", true }, { "flac", false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.fileType) + (c.interleaved ? " interleaved" : " split"));
        auto conversion = setUpWith (*record, "fileType", c.fileType, c.interleaved);

        qltest::LogCapture log;
        FailedRun run;
        {
            // 576,000 bytes of sound per channel pair, in files that may grow to 64 kB.
            const qltest::ScopedFileSizeLimit limit (64 * 1024);
            ASSERT_TRUE (limit.isSet());
            run = runCounting (*conversion);
        }
        expectFailed (run, log, "File too large");

        conversion.reset();
        EXPECT_EQ (filesIn (folders.folder).joinIntoString (", "), "") << "no partial file, hidden or not";
    }
}

TEST_F (FailureFixture, OnASmallFilesystemWhatDoesNotFitFailsAndWhatFitsIsWhole)
{
    SmallFilesystem small (folders.temp.child ("small"), "256k");
    if (! small.isMounted())
        GTEST_SKIP() << "a small tmpfs cannot be mounted here: " << small.reason();
    const auto folder = folders.temp.child ("small");

    struct Case { double seconds; int channels; bool interleaved; bool fits; juce::String names; };
    const Case cases[] = {
        { 2.0, 2, true,  false, "" },
        { 2.0, 2, false, false, "" },
        { 0.5, 1, true,  true,  "Door Slam.wav" },   // 24,000 frames of 3 bytes
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.seconds) + " s, " + juce::String (c.channels) + (c.interleaved ? " interleaved" : " split"));
        ASSERT_TRUE (soxSource (folders.source, 96000, 24, c.channels, c.seconds));
        options.setProperty ("interleaved", c.interleaved, nullptr);
        auto conversion = setUp (recordOf (folders.source), folder, QLFileConversion::overwrite);

        qltest::LogCapture log;
        const auto run = runCounting (*conversion);
        conversion.reset();
        EXPECT_EQ (filesIn (folder).joinIntoString (", "), c.names);
        if (c.fits)
        {
            EXPECT_EQ (run.result, 24000);
            EXPECT_EQ (soxiFrames (folder.getChildFile ("Door Slam.wav")), 24000);
        }
        else
        {
            expectFailed (run, log, "No space left on device");
        }
    }
}

TEST_F (FailureFixture, ASourceHoldingLessSoundThanItsHeaderSaysFailsNamingItAndLeavesNoFile)
{
    ASSERT_TRUE (soxSource (folders.source, 96000, 24, 2, 2.0));
    const auto record = recordOf (folders.source);   // as the library knows it, before the damage

    // Whole, the source makes a whole file: the control for the cases below.
    {
        auto conversion = setUp (boost::make_shared<QLCFDictionary> (*record), folders.folder, QLFileConversion::overwrite);
        EXPECT_EQ (runCounting (*conversion).result, 96000);
        EXPECT_EQ (soxiFrames (folders.folder.getChildFile ("Door Slam.wav")), 96000);
        ASSERT_TRUE (folders.folder.getChildFile ("Door Slam.wav").deleteFile());
    }

    ASSERT_EQ (::truncate (folders.source.getFullPathName().toRawUTF8(), (off_t) (folders.source.getSize() * 2 / 5)), 0);

    struct Case { int rate; bool interleaved; };
    const Case cases[] = {
        { 48000, true },    // through the rate converter
        { 96000, true },    // the sound as it is, read straight from the file
        { 48000, false },   // one file per channel
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + (c.interleaved ? " interleaved" : " split"));
        auto conversion = setUpWith (*record, "sampleRate", c.rate, c.interleaved);

        qltest::LogCapture log;
        expectFailed (runCounting (*conversion), log, "holds less than its length: " + folders.source.getFullPathName());

        conversion.reset();
        EXPECT_EQ (filesIn (folders.folder).joinIntoString (", "), "");
    }
}

TEST_F (FailureFixture, AnMp3CutShortOfTheLengthItsInfoHeaderGivesFailsNamingItAndLeavesNoFile)
{
    ASSERT_TRUE (soxSource (folders.source, 44100, 16, 2, 2.0));
    const auto mp3 = folders.source.getSiblingFile ("Door Slam.mp3");
    ASSERT_TRUE (runTool ({ "lame", "--quiet", "-b", "128", folders.source.getFullPathName(), mp3.getFullPathName() }));
    const auto record = recordOf (mp3);   // as the library knows it, before the damage
    ASSERT_EQ (::truncate (mp3.getFullPathName().toRawUTF8(), (off_t) (mp3.getSize() * 2 / 5)), 0);

    auto conversion = std::make_unique<QLFileConversion> (true, options);
    ASSERT_EQ (conversion->setupSound (mp3.getFullPathName(), record, folders.folder.getFullPathName(), 0), "");
    qltest::LogCapture log;
    expectFailed (runCounting (*conversion), log, "holds less than its length: " + mp3.getFullPathName());
    conversion.reset();
    EXPECT_EQ (filesIn (folders.folder).joinIntoString (", "), "");
}

namespace
{
/** The MP3 (MPEG-1 layer III frames from its first byte, as lame writes them) without its last
    `frames` frames, cut at a frame's start as a tool that trims MP3s cuts it. */
void dropLastMpegFrames (const juce::File& mp3, int frames)
{
    juce::MemoryBlock bytes;
    ASSERT_TRUE (mp3.loadFileAsData (bytes));
    const auto* data = static_cast<const juce::uint8*> (bytes.getData());
    static const int kbps[] = { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0 };
    static const int rates[] = { 44100, 48000, 32000, 0 };
    std::vector<size_t> starts;
    for (size_t at = 0; at + 4 <= bytes.getSize();)
    {
        ASSERT_TRUE (data[at] == 0xff && (data[at + 1] & 0xfe) == 0xfa) << "no MPEG-1 layer III frame at " << at;
        const auto length = (size_t) (144000 * kbps[data[at + 2] >> 4] / rates[(data[at + 2] >> 2) & 3] + ((data[at + 2] >> 1) & 1));
        ASSERT_GT (length, 4u);
        starts.push_back (at);
        at += length;
    }
    ASSERT_GT (starts.size(), (size_t) frames);
    bytes.setSize (starts[starts.size() - (size_t) frames]);
    ASSERT_TRUE (mp3.replaceWithData (bytes.getData(), bytes.getSize()));
}

/** Interleaved 16-bit samples of a file as ffmpeg decodes it. */
std::vector<juce::int16> ffmpegSamples (const juce::File& file, const juce::File& raw)
{
    raw.deleteFile();
    EXPECT_TRUE (runTool ({ "ffmpeg", "-nostdin", "-v", "error", "-y", "-i", file.getFullPathName(), "-f", "s16le", raw.getFullPathName() }));
    juce::MemoryBlock bytes;
    raw.loadFileAsData (bytes);
    std::vector<juce::int16> samples (bytes.getSize() / 2);
    std::memcpy (samples.data(), bytes.getData(), samples.size() * 2);
    return samples;
}
}

// Tools that edit or trim MP3s leave Info headers counting a frame or two more than the stream
// holds; ffmpeg and mpg123 play such a file to its end, and so does a transfer: every frame
// ffmpeg decodes, then silence to the length the library knows.
TEST_F (FailureFixture, AnMp3WhoseInfoHeaderCountsAFrameOrTwoTooManyTransfersEveryFrameFfmpegDecodes)
{
    ASSERT_TRUE (soxSource (folders.source, 44100, 16, 2, 2.0));
    options.setProperty ("bitDepth", 16, nullptr);
    options.setProperty ("sampleRate", 44100, nullptr);
    const auto raw = folders.temp.child ("ffmpeg.raw");
    for (const int dropped : { 1, 2 })
    {
        SCOPED_TRACE (dropped);
        const auto mp3 = folders.source.getSiblingFile ("Trimmed.mp3");
        ASSERT_TRUE (runTool ({ "lame", "--quiet", "-b", "128", folders.source.getFullPathName(), mp3.getFullPathName() }));
        dropLastMpegFrames (mp3, dropped);
        const auto record = recordOf (mp3);
        const auto theirs = ffmpegSamples (mp3, raw);
        ASSERT_GT (theirs.size(), 80000u * 2);

        auto conversion = std::make_unique<QLFileConversion> (true, options);
        ASSERT_EQ (conversion->setupSound (mp3.getFullPathName(), record, folders.folder.getFullPathName(), 0), "");
        qltest::LogCapture log;
        const auto run = runCounting (*conversion);
        conversion.reset();
        EXPECT_EQ (run.failures, 0) << log.lines().joinIntoString ("\n");
        ASSERT_EQ (run.listed.size(), 1);

        const juce::File written (run.listed[0]);
        EXPECT_EQ (soxiFrames (written), QLAudioScanner (mp3).getTotalFrames());
        const auto ours = ffmpegSamples (written, raw);
        ASSERT_GE (ours.size(), theirs.size());
        int worst = 0;
        for (size_t i = 0; i < theirs.size(); ++i)
            worst = juce::jmax (worst, std::abs ((int) ours[i] - (int) theirs[i]));
        EXPECT_LE (worst, 1);
        EXPECT_LE (ours.size() - theirs.size(), (size_t) 2 * 2 * 1152);
        for (size_t i = theirs.size(); i < ours.size(); ++i)
            ASSERT_EQ (ours[i], 0) << "sample " << i;
        ASSERT_TRUE (written.deleteFile());
    }
}

TEST_F (FailureFixture, AFlacCutShortOfTheLengthItsStreamInfoGivesFailsNamingItAndLeavesNoFile)
{
    ASSERT_TRUE (soxSource (folders.source, 48000, 24, 2, 2.0));
    const auto flac = folders.source.getSiblingFile ("Door Slam.flac");
    ASSERT_TRUE (runTool ({ "flac", "--silent", "--force", "-o", flac.getFullPathName(), folders.source.getFullPathName() }));
    const auto record = recordOf (flac);   // as the library knows it, before the damage
    ASSERT_EQ (::truncate (flac.getFullPathName().toRawUTF8(), (off_t) (flac.getSize() * 2 / 5)), 0);

    for (const int rate : { 48000, 44100 })   // read straight from the file, and through the rate converter
    {
        SCOPED_TRACE (rate);
        options.setProperty ("sampleRate", rate, nullptr);
        auto conversion = std::make_unique<QLFileConversion> (true, options);
        ASSERT_EQ (conversion->setupSound (flac.getFullPathName(), record, folders.folder.getFullPathName(), 0), "");
        qltest::LogCapture log;
        expectFailed (runCounting (*conversion), log, "holds less than its length: " + flac.getFullPathName());
        conversion.reset();
        EXPECT_EQ (filesIn (folders.folder).joinIntoString (", "), "");
    }
}

namespace
{
/** The file without its middle fifth: for Ogg, every page that starts there (the other pages
    whole, as a copy that lost pages leaves them); for other files, the bytes themselves. */
void cutTheMiddleFifth (const juce::File& file)
{
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto* data = static_cast<const juce::uint8*> (bytes.getData());
    const auto size = bytes.getSize();
    juce::MemoryOutputStream kept;
    if (file.hasFileExtension ("ogg"))
    {
        for (size_t at = 0; at + 27 <= size;)
        {
            ASSERT_EQ (std::memcmp (data + at, "OggS", 4), 0);
            size_t length = 27 + data[at + 26];
            for (int s = 0; s < data[at + 26]; ++s)
                length += data[at + 27 + (size_t) s];
            if (at < size * 2 / 5 || at >= size * 3 / 5)
                kept.write (data + at, juce::jmin (length, size - at));
            at += length;
        }
    }
    else
    {
        kept.write (data, size * 2 / 5);
        kept.write (data + size * 3 / 5, size - size * 3 / 5);
    }
    ASSERT_TRUE (file.replaceWithData (kept.getData(), kept.getDataSize()));
}
}

// A compressed source that lost part of its middle: the transfer fails naming it, never fills
// the gap with sound it repeats or makes up. ffmpeg shows the gap is real.
TEST_F (FailureFixture, ACompressedSourceWithAGapInItsMiddleFailsNamingItAndLeavesNoFile)
{
    ASSERT_TRUE (soxSource (folders.source, 44100, 16, 2, 15.0));
    const auto ogg = folders.source.getSiblingFile ("Door Slam.ogg"), flac = folders.source.getSiblingFile ("Door Slam.flac");
    ASSERT_TRUE (runTool ({ "ffmpeg", "-nostdin", "-v", "error", "-y", "-i", folders.source.getFullPathName(), "-c:a", "libvorbis", ogg.getFullPathName() }));
    ASSERT_TRUE (runTool ({ "flac", "--silent", "--force", "-o", flac.getFullPathName(), folders.source.getFullPathName() }));

    for (const auto& source : { ogg, flac })
    {
        SCOPED_TRACE (source.getFileName());
        const auto record = recordOf (source);   // as the library knows it, before the damage
        cutTheMiddleFifth (source);
        const auto raw = folders.temp.child ("ffmpeg.raw");
        runTool ({ "ffmpeg", "-nostdin", "-v", "quiet", "-y", "-i", source.getFullPathName(), "-f", "s16le", raw.getFullPathName() });
        EXPECT_LT (raw.getSize() / 4, 44100 * 14);

        auto conversion = std::make_unique<QLFileConversion> (true, options);
        ASSERT_EQ (conversion->setupSound (source.getFullPathName(), record, folders.folder.getFullPathName(), 0), "");
        qltest::LogCapture log;
        expectFailed (runCounting (*conversion), log, "holds less than its length: " + source.getFullPathName());
        conversion.reset();
        EXPECT_EQ (filesIn (folders.folder).joinIntoString (", "), "");
    }
}

TEST_F (FailureFixture, OnlyMonoResultsAreNamedMono)
{
    // ".M" tells every program that reads channel suffixes that the file holds one channel.
    options.setProperty ("useMonoExtension", true, nullptr);
    struct Case { int channels; juce::String name; };
    const Case cases[] = { { 1, "Door Slam.M.wav" }, { 2, "Door Slam.wav" }, { 6, "Door Slam.wav" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.channels);
        ASSERT_TRUE (soxSource (folders.source, 48000, 16, c.channels, 0.25));
        auto conversion = setUp (recordOf (folders.source), folders.folder);
        EXPECT_EQ (runCounting (*conversion).result, 12000);
        conversion.reset();

        EXPECT_EQ (filesIn (folders.folder).joinIntoString (", "), c.name);
        juce::String out;
        ASSERT_TRUE (runTool ({ "soxi", "-c", folders.folder.getChildFile (c.name).getFullPathName() }, &out));
        EXPECT_EQ (out.trim().getIntValue(), c.channels);
        folders.folder.getChildFile (c.name).deleteFile();
    }
}

TEST_F (FailureFixture, WithoutTheUsersEmbedScriptsEveryFileIsEmbeddedWithNoAlert)
{
    // The embed scripts are the user's own: without them the record goes in as it is, the log
    // says once that a module is not there, and nobody is asked to acknowledge anything. A script
    // that is there but broken is still shown, once per transfer.
    const auto support = QLApplication::getInstance()->getSupportFolder();
    support.createDirectory();
    const auto script = support.getChildFile ("transferembedscript.lua");
    script.deleteFile();
    ASSERT_TRUE (soxSource (folders.source, 48000, 16, 2, 0.25));
    options.setProperty ("interleaved", false, nullptr);

    QLRecordingAlertPresenter alerts;
    const QLScopedAlertPresenter presenting (alerts);
    qltest::LogCapture log;

    struct Case { const char* scriptText; int alerts; };
    const Case cases[] = { { nullptr, 0 }, { nullptr, 0 }, { "this is not lua (", 1 } };
    for (const auto& c : cases)
    {
        if (c.scriptText != nullptr)
            script.replaceWithText (c.scriptText);
        alerts.clear();
        auto conversion = setUp (recordOf (folders.source), folders.folder, QLFileConversion::overwrite);
        EXPECT_EQ (runCounting (*conversion).result, 12000);
        EXPECT_EQ (alerts.count(), c.alerts) << (c.scriptText != nullptr ? c.scriptText : "no script");
        for (const auto& path : conversion->getTransferredFiles())
            EXPECT_TRUE (recordOf (juce::File (path))->hasKey ("_XferSourceFilePath")) << path;
    }
    script.deleteFile();

    int absentLines = 0;
    for (const auto& line : log.lines())
        if (line.contains ("'transferembedscript' is not installed"))
            ++absentLines;
    EXPECT_LE (absentLines, 1) << "said once, not for every file";
    EXPECT_FALSE (log.contains ("module 'transferembedscript' not found"));

    // The same for the embedding of library records, whose module is "embedscript".
    const auto file = folders.folder.getChildFile ("Door Slam.L.wav");
    ASSERT_TRUE (file.existsAsFile()) << filesIn (folders.folder).joinIntoString (", ");
    alerts.clear();
    auto* state = QLEmbedQueue::getInstance()->getWorkerState ((juce::int64) 0x1267);
    ASSERT_NE (state, nullptr);
    QLCFDictionary metadata;
    metadata.setString ("Rain on a tin roof", "Description");
    EXPECT_TRUE (embedMetadataInFiles (file, metadata, 1, state, 0, 0, 0).wasOk());
    EXPECT_EQ (alerts.count(), 0);
    EXPECT_EQ (recordOf (file)->getString ("Description"), "Rain on a tin roof");
    EXPECT_EQ (recordOf (folders.folder.getChildFile ("Door Slam.R.wav"))->getString ("Description"), "Rain on a tin roof");
    EXPECT_FALSE (log.contains ("embedMetadata is not a function"));
}

//==============================================================================
// A transfer killed with SIGKILL: this executable started again as a child process that sets up
// one conversion into the folder and reports each stage on its standard output.
namespace
{
void childReport (const char* text)
{
    std::cout << text << std::endl;   // flushed at once: the parent waits for these lines
}
}

QLTEST_CHILD_PROCESS (killedTransfer)
{
    // source, folder, interleaved ("1"/"0"), the stage to be killed in ("setup" or "write")
    if (arguments.size() < 4)
        return 2;
    auto application = QLApplication::getInstance();
    auto options = defaultOptions();
    options.setProperty ("sampleRate", 96000, nullptr);
    options.setProperty ("bitDepth", 24, nullptr);
    options.setProperty ("interleaved", arguments[2] == "1", nullptr);

    QLFileConversion conversion (true, options);
    if (conversion.setupSound (arguments[0], recordOf (juce::File (arguments[0])), arguments[1], QLFileConversion::uniqueName).isNotEmpty())
        return 3;
    childReport ("reserved");
    if (arguments[3] == "setup")
    {
        juce::Thread::sleep (60000);
        return 0;
    }

    std::atomic<bool> told { false };
    conversion.progressCallback = [&told] (float progress)
    {
        if (progress > 0.2f && ! told.exchange (true))
            childReport ("writing");
    };
    conversion.runAndWait (nullptr);
    childReport ("done");
    return 0;
}

TEST_F (FailureFixture, AKilledTransferLeavesNoUnfinishedFileUnderAFinalName)
{
    ASSERT_TRUE (soxSource (folders.source, 48000, 16, 2, 30.0));
    const juce::int64 wholeFrames = 30 * 96000;

    struct Case { bool interleaved; const char* stage; };
    const Case cases[] = { { true, "setup" }, { true, "write" }, { false, "write" }, { false, "setup" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.interleaved ? "interleaved, " : "split, ") + c.stage);
        qltest::ChildProcess child ("killedTransfer", { folders.source.getFullPathName(), folders.folderPath(),
                                                        c.interleaved ? "1" : "0", c.stage });
        ASSERT_TRUE (child.isStarted());

        const juce::String awaited = juce::String (c.stage) == "setup" ? "reserved" : "writing";
        bool reached = false;
        juce::String line;
        while (! reached && child.readLine (line, 60000))
            reached = line == awaited;
        ASSERT_TRUE (reached) << "the child never reported " << awaited;
        const bool killed = child.kill();

        // A file under a final name is a finished transfer or not there at all.
        for (const auto& name : filesIn (folders.folder, false))
            EXPECT_EQ (soxiFrames (folders.folder.getChildFile (name)), wholeFrames) << name << " is under its final name";
        if (killed)
            EXPECT_EQ (filesIn (folders.folder, false).joinIntoString (", "), "");

        for (const auto& name : filesIn (folders.folder))
            folders.folder.getChildFile (name).deleteFile();
    }
}
