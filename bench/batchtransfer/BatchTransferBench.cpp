// Times the controller's batch walks on the message thread. Transfer Files over one-second WAV
// records: the controller's own time per file (the walk outside QLFileXfer::transferFile) beside
// the transfer's own time per file in the same run, and the longest gap of the message loop
// during the walk beside the longest wake-up of two plain threads doing what the loop's timer
// does (a ticker waking a waiter every 5 ms) at the same time: on a loaded machine most of a long
// gap is the threads queued for a processor, which the plain pair meets too. The message thread's
// most processor time between two turns is the program's own part. Relink Selected Files of
// files moved into a few folders of a large tree: the folder searches it starts and its time
// beside one plain recursive listing of the tree.
//
// Needs a display (xvfb-run -a) for the relink's progress window. QL_BENCH_STALLS=<ms> also prints
// the message thread's stacks during the longest gaps of the transfer from that length on.
//
//   bench_batchtransfer [records = 5000] [tree files = 100000] [moved = 1000] [folders = 10]

#include "QLTestSupport.h"
#include "StallSampler.h"
#include "ThreadTimes.h"

#include "app/content/TrellisContent.h"
#include "app/preferences/QLApplication.h"
#include "controller/QLAppController.h"
#include "database/sqlite_controller/QLSQLiteController.h"
#include "foundation/values/QLCFDictionary.h"
#include "network/metrics/QLMetrics.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/text/QLUTF8Text.h"
#include "scripting/mainstate/QLLua.h"
#include "transfer/views/QLFileXfer.h"
#include "scanning/gateway/QLAudioScanner.h"
#include "tags/filelookup/QLAutoLookup.h"
#include "transfer/derived/SplitSourceResampled.h"

#include <boost/make_shared.hpp>

#include <cstdio>
#include <cstdlib>

namespace
{
const char* const batchBenchTemplate = R"LUA(
databaseOptions = { templates = { ["Music and FX"] = {} } }
function databaseOptions:buildTable (name) createField ("Description") createField ("Category") createField ("Library") end
function databaseOptions:getIndexes (name) return {} end
function databaseOptions:buildNormaledTables (name) createNormaledField ("Library", 64) end
function databaseOptions:buildIXMLFields () end
package.preload.fields = function () return {} end
)LUA";

struct SilentBatchLogger : public juce::Logger
{
    void logMessage (const juce::String&) override {}
};

class BatchContent : public TrellisContent
{
public:
    BatchContent() : TrellisContent (StandIn {})
    {
        table.getHeader().addColumn ("Filename", 1, 100);
        table.setMultipleSelectionEnabled (true);
        addAndMakeVisible (table);
        setSize (400, 300);
        table.setBounds (getLocalBounds());
    }
    juce::TableListBox* getResultsTable() override  { return &table; }
    juce::TableListBox table;
};

/** The real transfer, timed. */
class TimedXfer : public QLFileXfer
{
public:
    TimedXfer (bool files, const juce::ValueTree& options, double& total) : QLFileXfer (files, options), seconds (total) {}
    juce::int64 transferFile (const juce::String& path, boost::shared_ptr<QLCFDictionary> metadata, const juce::String& folder,
                              int option) override
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        const auto frames = QLFileXfer::transferFile (path, metadata, folder, option);
        seconds += (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
        ++count;
        return frames;
    }
    double& seconds;
    static inline int count = 0;
};

/** The longest interval between two of its callbacks while it runs, with what the message
    thread did in it by the scheduler's count: ran, or waited for a processor (the rest it slept,
    as a loop with nothing to do does, until the framework's timer thread woke it). Also the most
    processor time the thread spent between two turns, the program's own share of any gap. */
struct GapTimer : public juce::Timer
{
    void timerCallback() override
    {
        if (stalls != nullptr)
            stalls->beat();
        const auto now = juce::Time::getMillisecondCounterHiRes();
        // The processor time from the thread's own clock, exact to the call (the scheduler's
        // statistics of a running thread lag by up to a tick); the time queued from those.
        double statRan = 0.0, waited = 0.0;
        qlbench::readSchedStat (messageThread, statRan, waited);
        const auto ran = qlbench::threadProcessorMs();
        if (last <= 0.0)
            first = now - started;
        if (last > 0.0 && now - last > longest)
        {
            longest = now - last;
            longestAfterFile = TimedXfer::count;
            longestRan = ran - lastRan;
            longestWaited = waited - lastWaited;
        }
        if (last > 0.0)
            mostWork = juce::jmax (mostWork, ran - lastRan);
        last = now;
        lastRan = ran;
        lastWaited = waited;
    }
    const pid_t messageThread = (pid_t) ::syscall (SYS_gettid);
    double started = 0.0, first = 0.0;   // when the command began; from then to the first turn
    double last = 0.0, longest = 0.0;
    double lastRan = 0.0, lastWaited = 0.0, longestRan = 0.0, longestWaited = 0.0, mostWork = 0.0;
    int longestAfterFile = 0;   // the files transferred when it ended
    std::unique_ptr<qlbench::StallSampler> stalls;
};

boost::shared_ptr<QLSQLiteController> makeLibrary (const juce::Array<juce::File>& files)
{
    auto library = boost::make_shared<QLSQLiteController>();
    library->createDatabase ("Bench", "Music and FX", true);
    for (auto& file : files)
    {
        auto record = boost::make_shared<QLCFDictionary>();
        record->setString (file.getFullPathName(), "FilePath");
        record->setString (file.getFileName(), "Filename");
        library->addRecord (record, true, 0, false);
    }
    library->whereAll();
    return library;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    // What the program's start-up hands to the lower libraries' hooks.
    QLAudioScanner::install();
    installReadChainStages();
    QLAutoLookup::install();
    qltest::prepareXServer();

    const int records = argc > 1 ? QLUTF8Text::toString (argv[1]).getIntValue() : 5000;
    const int treeFiles = argc > 2 ? QLUTF8Text::toString (argv[2]).getIntValue() : 100000;
    const int moved = argc > 3 ? QLUTF8Text::toString (argv[3]).getIntValue() : 1000;
    const int folders = argc > 4 ? QLUTF8Text::toString (argv[4]).getIntValue() : 10;

    qltest::TempFolder work;
    QLApplication::setSupportFolderOverride (work.child ("support"));
    work.child ("support").createDirectory();
    QLMetrics::setStoreFileOverride (work.child ("support/metrics.sqlite"));
    auto app = QLApplication::getInstance();
    QLLua::getInstance()->runString (batchBenchTemplate);
    SilentBatchLogger silent;
    juce::Logger::setCurrentLogger (&silent);
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter scopedAlerts (alerts);

    BatchContent content;
    auto& controller = *QLAppController::getInstance();
    controller.initialise();
    controller.setContent (&content);

    //==========================================================================
    // Transfer Files.
    {
        auto sources = work.child ("sources");
        sources.createDirectory();
        const auto templateFile = sources.getChildFile ("template.wav");
        {
            juce::AudioBuffer<float> second (1, 48000);
            for (int i = 0; i < 48000; ++i)
                second.setSample (0, i, 0.1f * std::sin ((float) i * 0.02f));
            std::unique_ptr<juce::AudioFormatWriter> writer (
                juce::WavAudioFormat().createWriterFor (new juce::FileOutputStream (templateFile), 48000.0, 1, 24, {}, 0));
            writer->writeFromAudioSampleBuffer (second, 0, 48000);
        }

        juce::Array<juce::File> files;
        for (int i = 0; i < records; ++i)
        {
            auto file = sources.getChildFile ("r" + juce::String (i) + ".wav");
            templateFile.copyFileTo (file);
            files.add (file);
        }

        auto library = makeLibrary (files);
        controller.setCurrentDatabase (library);
        content.table.updateContent();
        content.table.selectRangeOfRows (0, records - 1);

        auto destination = work.child ("xfer");
        destination.createDirectory();
        app->valuePrefs.setProperty ("xferPath", destination.getFullPathName(), nullptr);
        app->valuePrefs.setProperty ("referenceOriginal", false, nullptr);

        double transferSeconds = 0.0;
        QLFileXfer::factory = [&transferSeconds] (bool filesToo, const juce::ValueTree& options)
        {
            return boost::shared_ptr<QLFileXfer> (new TimedXfer (filesToo, options, transferSeconds));
        };

        // By the time a user runs Transfer Files the program's main window is on screen: the
        // system's fonts are listed and the default face's glyphs loaded. A label put on the
        // desktop and drawn once does the same here, so the first turn below is the transfer
        // window's own.
        {
            juce::Label warm ({}, "Transfer Files 0123456789 abcdefghijklmnopqrstuvwxyz");
            warm.setBounds (0, 0, 400, 30);
            warm.addToDesktop (0);
            warm.setVisible (true);
            (void) warm.createComponentSnapshot (warm.getLocalBounds());
        }

        GapTimer gaps;
        // QL_BENCH_STALLS=<ms> samples the gaps from that length on (40 ms when it gives none).
        const auto* stallsFrom = std::getenv ("QL_BENCH_STALLS");
        const double stallMs = stallsFrom != nullptr && std::atof (stallsFrom) > 0.0 ? std::atof (stallsFrom) : 40.0;
        if (stallsFrom != nullptr)
            gaps.stalls = std::make_unique<qlbench::StallSampler> (stallMs, 2.0);
        gaps.startTimer (5);
        const auto start = juce::Time::getMillisecondCounterHiRes();
        gaps.started = start;
        qlbench::PlainWakeChain plain (5);
        controller.runBatchTransfer (true);
        const auto total = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
        plain.stop();
        gaps.stopTimer();
        QLFileXfer::factory = {};

        const int n = juce::jmax (1, TimedXfer::count);
        std::printf ("Transfer Files over %d one-second WAV records (%d transferred)\n", records, TimedXfer::count);
        std::printf ("  transfer's own time per file        %8.3f ms\n", transferSeconds * 1000.0 / n);
        std::printf ("  controller's time per file outside  %8.3f ms  (%.1f%% of the transfer's)\n",
                     (total - transferSeconds) * 1000.0 / n, 100.0 * (total - transferSeconds) / juce::jmax (1.0e-9, transferSeconds));
        std::printf ("  longest message-loop gap            %8.1f ms  (ending after %d files; the message thread ran %.1f ms of it "
                     "and waited for a processor %.1f ms)\n", gaps.longest, gaps.longestAfterFile, gaps.longestRan, gaps.longestWaited);
        std::printf ("  the same 5 ms wake-up on two plain threads meanwhile, longest %8.1f ms  (the loop's gap %.2fx)\n",
                     plain.longestMs(), gaps.longest / juce::jmax (1.0e-9, plain.longestMs()));
        std::printf ("  most processor time of the message thread between two turns %8.1f ms\n", gaps.mostWork);
        std::printf ("  from the command to the loop's first turn %8.1f ms\n", gaps.first);
        if (gaps.stalls != nullptr)
        {
            gaps.stalls->stop();
            gaps.stalls->report (stallMs + 5.0, 12);
        }
        controller.setCurrentDatabase (nullptr);
    }

    //==========================================================================
    // Relink.
    {
        auto tree = work.child ("tree");
        const int perFolder = 100;
        const int folderCount = juce::jmax (folders, treeFiles / perFolder);
        for (int f = 0; f < folderCount; ++f)
        {
            auto folder = tree.getChildFile ("a" + juce::String (f / 100)).getChildFile ("b" + juce::String (f));
            folder.createDirectory();
            for (int i = 0; i < perFolder; ++i)
                folder.getChildFile ("filler" + juce::String (f) + "_" + juce::String (i) + ".wav").create();
        }

        // The moved files, spread over `folders` folders of the tree.
        juce::Array<juce::File> stored;
        for (int i = 0; i < moved; ++i)
        {
            const int f = (i % folders) * (folderCount / folders) + folderCount / (2 * folders);
            auto folder = tree.getChildFile ("a" + juce::String (f / 100)).getChildFile ("b" + juce::String (f));
            folder.getChildFile ("moved" + juce::String (i) + ".wav").create();
            stored.add (work.child ("old").getChildFile ("moved" + juce::String (i) + ".wav"));
        }

        auto library = makeLibrary (stored);
        controller.setCurrentDatabase (library);
        content.table.updateContent();
        content.table.selectRangeOfRows (0, moved - 1);
        alerts.setFieldAnswer ("folder", tree.getFullPathName());

        auto start = juce::Time::getMillisecondCounterHiRes();
        int listed = 0;
        for (const auto& entry : juce::RangedDirectoryIterator (tree, true, "*", juce::File::findFiles))
            listed += entry.getFile().getFileName().isNotEmpty() ? 1 : 0;
        const auto listing = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;

        start = juce::Time::getMillisecondCounterHiRes();
        controller.relinkSelectedFiles();
        const auto relink = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;

        std::printf ("Relink of %d files moved into %d folders of a %d-file tree\n", moved, folders, listed);
        std::printf ("  folder searches                     %8d\n", controller.getRelinkFolderSearchCount());
        std::printf ("  relink time                         %8.3f s\n", relink);
        std::printf ("  plain recursive listing             %8.3f s  (relink %.1fx)\n", listing, relink / juce::jmax (1.0e-9, listing));
        controller.setCurrentDatabase (nullptr);
    }

    QLAppController::deleteInstance();
    juce::Logger::setCurrentLogger (nullptr);
    QLApplication::setSupportFolderOverride ({});
    return 0;
}
