/*
 * Runs the waveform overview jobs on real files and checks which overviews get built, kept or
 * replaced. For a local library, the records are pointed at generated WAVs, the rows are selected,
 * and the results are read back from the overview store by file path. For a server library, a fake
 * library supplies the paths and a fake builder, put in place through setMaker, records the files
 * it is handed. The selection has to be made before a job starts, because the jobs take their
 * records from it.
 */
#include "../EditsTestSupport.h"

#include "audition/cache/QLSpectroDBase.h"
#include "foundation/threads/QLFlexiProgressThread.h"
#include "mysql/handler/MySQLHandler.h"
#include "mysql/handler/QLMySQLWaveformBuilder.h"
#include "platform/alerts/QLAlertPresenter.h"

namespace qltest
{
namespace
{
void overviewJobsWriteWav (const juce::File& file, int frames)
{
    // A FileOutputStream appends to a file that already exists, so an old one has to go first.
    file.deleteFile();
    juce::WavAudioFormat format;
    // The writer takes over the stream. The format is mono, 16 bit at 48000 Hz, so 48000 frames
    // make one second.
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (new juce::FileOutputStream (file), 48000.0, 1, 16, {}, 0));
    juce::AudioBuffer<float> buffer (1, frames);
    // A step of 0.01 radians per frame repeats about every 628 frames, a tone near 76 Hz at half
    // of full scale.
    for (int i = 0; i < frames; ++i)
        buffer.setSample (0, i, 0.5f * std::sin ((float) i * 0.01f));
    // The header gets its final sizes when the writer is destroyed on return; until then the file
    // is not ready to be read.
    writer->writeFromAudioSampleBuffer (buffer, 0, frames);
}

/** A server library whose results and paths the test sets. */
struct OverviewTestServerLibrary : public MySQLHandler
{
    OverviewTestServerLibrary() : MySQLHandler (MySQLConnection::getInstance()) {}
    // Looking up an ID that was not set inserts an empty path for it and returns that.
    juce::String filePathForRecID (int recID) override  { return paths[recID]; }
    std::map<int, juce::String> paths;
};

/** Builds at once, remembering what it was given. */
struct OverviewTestBuilder : public QLMySQLWaveformBuilder
{
    // Holds a reference to the caller's list, which must therefore outlive the builder.
    explicit OverviewTestBuilder (juce::StringArray& builtFiles) : built (builtFiles) {}
    // Record 3 with server3.wav is noted as 3:server3.wav.
    void addFile (int recID, const juce::File& file) override  { built.add (juce::String (recID) + ":" + file.getFileName()); }
    // Nothing is ever pending, which fits the final message of zero remaining items that the
    // server test expects.
    int getNumPendingJobs() const override  { return 0; }
    juce::StringArray& built;
};
}

struct ControllerOverviewJobs : public ControllerEdits
{
    // Opens count records, points each at its own one-second WAV and selects them. The paths are
    // updated before the selection, so a job started afterwards finds real files.
    void openWavs (int count)
    {
        openLibrary (count);
        for (int i = 0; i < count; ++i)
        {
            const auto file = support.child ("ov" + juce::String (i) + ".wav");
            overviewJobsWriteWav (file, 48000);
            auto change = boost::make_shared<QLCFDictionary>();
            change->setString (file.getFullPathName(), "FilePath");
            library->updateRecord (ids[(size_t) i], change);
        }
        content.table.selectRangeOfRows (0, count - 1);
    }

    QLSpectroDBase::Blocks stored (int index)
    {
        // The key is the path the library currently holds for the record, so the lookup follows
        // the updated FilePath. An empty result means that no overview is stored.
        return QLSpectroDBase::getInstance()->loadOverviews (library->filePathForRecID (ids[(size_t) index]));
    }
};

TEST_F (ControllerOverviewJobs, PrecacheKeepsCachedOverviewsAndRebuildReplacesThem)
{
    openWavs (2);
    auto& c = controller();

    // Called directly with no thread object, so it runs to its end here and the store can be
    // checked at once.
    c.buildSelectionOverviewsJob (nullptr, false);
    ASSERT_FALSE (stored (0).isEmpty());
    ASSERT_FALSE (stored (1).isEmpty());

    // A marker in place of the first overview: Precache leaves it, Rebuild replaces it.
    QLSpectroDBase::Blocks marker;
    // Six bytes, without the terminating zero. Real overview data is not expected to equal them,
    // which makes a replacement visible.
    marker.add (boost::make_shared<juce::MemoryBlock> ("marker", 6));
    QLSpectroDBase::getInstance()->storeOverviews (marker, library->filePathForRecID (ids[0]));

    c.buildSelectionOverviewsJob (nullptr, false);
    ASSERT_EQ (stored (0).size(), 1);
    // Compares the contents of the blocks, not their pointers; the same six bytes mean that the
    // second run left the entry alone.
    EXPECT_EQ (*stored (0)[0], *marker[0]);

    content.table.selectRangeOfRows (0, 1);
    c.buildSelectionOverviewsJob (nullptr, true);
    ASSERT_FALSE (stored (0).isEmpty());
    EXPECT_NE (*stored (0)[0], *marker[0]);
}

TEST_F (ControllerOverviewJobs, CancelEndsThePreBuildingAfterTheCurrentFile)
{
    // Does not use openWavs, because these files have to be long: 48000 * 60 is 2,880,000 frames,
    // one minute each, which leaves work to cancel.
    openLibrary (5);
    for (int i = 0; i < 5; ++i)
    {
        const auto file = support.child ("long" + juce::String (i) + ".wav");
        overviewJobsWriteWav (file, 48000 * 60);
        auto change = boost::make_shared<QLCFDictionary>();
        change->setString (file.getFullPathName(), "FilePath");
        library->updateRecord (ids[(size_t) i], change);
    }
    content.table.selectRangeOfRows (0, 4);

    QLFlexiProgressThread job ("PreBuilding Overviews", true);
    // The job receives its own thread, through which it can notice the request to stop; with null,
    // as in the test above, there is nothing to ask.
    job.body = [] (QLFlexiProgressThread* thread) { QLAppController::getInstance()->buildSelectionOverviewsJob (thread, false); };

    // Cancel from the job's own thread as soon as it moves past the first file, whose overview
    // is stored by then; a timer on a busy machine could run only after every file was built.
    const auto firstPath = library->filePathForRecID (ids[0]);
    bool firstStoredAtCancel = false;
    job.progressed = [&] (double progress)
    {
        // Ignores the start at zero and reports that come after the request, so the flag below is
        // written once, at the first real progress.
        if (progress <= 0.0 || job.threadShouldExit())
            return;
        // Must be read before the job is told to stop, to prove that the first overview was
        // already stored at that moment.
        firstStoredAtCancel = ! QLSpectroDBase::getInstance()->loadOverviews (firstPath).isEmpty();
        job.signalThreadShouldExit();
    };
    job.runThread();
    EXPECT_TRUE (firstStoredAtCancel);

    int built = 0;
    for (int i = 0; i < 5; ++i)
        built += stored (i).isEmpty() ? 0 : 1;
    // The exact number is left open, since a file in progress may still be finished: anything from
    // one to four is accepted, and five would mean that the cancel had no effect.
    EXPECT_GE (built, 1);
    EXPECT_LT (built, 5);
}

TEST_F (ControllerOverviewJobs, ServerOverviewsBuildTheFoundFilesAndOfferTheMissingOne)
{
    prepareXServer();
    auto& c = attached();
    auto server = boost::make_shared<OverviewTestServerLibrary>();
    std::vector<int> recIDs;
    for (int i = 1; i <= 10; ++i)
    {
        recIDs.push_back (i);
        const auto file = support.child ("server" + juce::String (i) + ".wav");
        // File 4 is never written although its path is set below, so nine of the ten records have
        // a file. The text only makes the files exist; the fake builder does not open them.
        if (i != 4)
            file.replaceWithText ("RIFF");
        server->paths[i] = file.getFullPathName();
    }
    server->results = recIDs;
    c.setCurrentDatabase (server);
    content.table.updateContent();
    content.table.selectRangeOfRows (0, 9);

    juce::StringArray built;
    // The maker stands in for the real builder and keeps a reference to the local list, so it is
    // reset right after the job.
    QLMySQLWaveformBuilder::setMaker ([&built] (MySQLHandler&, int threads) -> std::unique_ptr<QLMySQLWaveformBuilder>
    {
        EXPECT_GE (threads, 2);
        return std::make_unique<OverviewTestBuilder> (built);
    });
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter scoped (alerts);

    c.buildServerOverviews();
    QLMySQLWaveformBuilder::setMaker ({});

    // Ten selected records less the missing one leave nine, and record 4 must not reach the
    // builder at all.
    EXPECT_EQ (built.size(), 9);
    EXPECT_FALSE (built.contains ("4:server4.wav"));
    EXPECT_EQ (c.lastServerOverviewMessage, "Items Remaining:0");

    // The alert for the missing file may arrive later through the message loop, so it is waited
    // for. The title is searched for, because other alerts can be recorded too.
    EXPECT_TRUE (waitUntil ([&]
    {
        for (auto& alert : alerts.alerts())
            if (alert.title == "Embedding Error")
                return true;
        return false;
    }));
    c.setCurrentDatabase (nullptr);
}

TEST_F (ControllerOverviewJobs, ServerOverviewsNeedAServerLibraryAndASelection)
{
    openWavs (1);
    int windows = 0;
    controller().progressWindowShown = [&windows] (juce::Component&) { ++windows; };
    // The library is a local one and a row is selected, so it is the missing server library that
    // stops the job before it shows a progress window.
    controller().buildServerOverviews();
    EXPECT_EQ (windows, 0);
}
}
