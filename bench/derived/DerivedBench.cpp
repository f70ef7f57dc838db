// Times the derived transfers:
//  - a 16-slice region export of a 10-minute 48 kHz stereo file on the exporter's pool of 4,
//    beside the same 16 conversions run one after another on one thread (each writing its file
//    on the thread that converts it), the fastest of three runs of each
//    (the ratio is the figure; the pool never runs more than 4 at once, and the peak is
//    printed), with the processor time of each (less noisy on a shared machine: it shows
//    whether running four at once costs more work);
//  - the peak memory of a 10-file composite beside the floats it holds (the loaded sounds and
//    the combined buffer);
//  - the tempo and key analysis of a 5-minute 48 kHz stereo file, as a real-time factor;
//  - the copy-files log's row fetch at row 99,999 of a 100,000-row log beside row 0 (one query
//    per uncached row).
//
//   bench_derived [minutes of the export source = 10] [only the parts whose name holds this text:
//                 "export", "composite", "tempo", "log"]

#include "BenchSupport.h"

#include "app/preferences/QLApplication.h"
#include "foundation/values/QLCFDictionary.h"
#include "metadata/QLMetadataChunkReaders.h"
#include "network/metrics/QLMetrics.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/text/QLUTF8Text.h"
#include "scanning/gateway/QLAudioScanner.h"
#include "scripting/stores/QLLuaProcessLogger.h"
#include "transfer/derived/QLCompositeTransfer.h"
#include "transfer/mirror/QLCopyFilesLoggerViewer.h"
#include "transfer/conversion/QLFileConversion.h"
#include "transfer/derived/QLRegionExporter.h"
#include "transfer/derived/QLTempoKeyAnalysis.h"
#include "transfer/derived/SplitSourceResampled.h"

#include <boost/make_shared.hpp>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace
{
using qlbench::SilentBenchLogger;

bool writeStereo (const juce::File& file, juce::int64 frames, double rate)
{
    file.deleteFile();
    auto stream = file.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), rate, 2, 24, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();
    juce::AudioBuffer<float> block (2, 65536);
    const int beat = (int) (rate / 2.0);
    for (juce::int64 done = 0; done < frames; done += block.getNumSamples())
    {
        const int n = (int) juce::jmin ((juce::int64) block.getNumSamples(), frames - done);
        for (int i = 0; i < n; ++i)
        {
            const auto t = done + i;
            const float click = (t % beat) < 400 ? 0.6f * std::exp (-(float) (t % beat) / 80.0f) : 0.0f;
            const float tone = 0.1f * std::sin ((float) t * 0.0376f);
            block.setSample (0, i, click + tone);
            block.setSample (1, i, click - tone);
        }
        if (! writer->writeFromAudioSampleBuffer (block, 0, n))
            return false;
    }
    return true;
}

using qlbench::procStatusKB;
using qlbench::processorSeconds;

/** Resets the high-water mark of the resident set (Linux 4.0 and later). */
void resetPeakMemory()
{
    std::ofstream clear ("/proc/self/clear_refs");
    clear << "5";
}

juce::ValueTree transferOptions (const juce::File& folder)
{
    juce::ValueTree options ("valuePrefs");
    options.setProperty ("fileType", "wav", nullptr);
    options.setProperty ("filenameScheme", "<Filename:1>", nullptr);
    options.setProperty ("filenameLimit", 62, nullptr);
    options.setProperty ("sampleRate", 48000, nullptr);
    options.setProperty ("bitDepth", 24, nullptr);
    options.setProperty ("interleaved", true, nullptr);
    options.setProperty ("embedMetadataOnXfers", true, nullptr);
    options.setProperty ("xferPath", folder.getFullPathName(), nullptr);
    options.setProperty ("xferOption", 0, nullptr);
    return options;
}

void emptyFolder (const juce::File& folder)
{
    folder.deleteRecursively();
    folder.createDirectory();
}

/** A thread that runs a function, for the conversions that must not run on the message thread. */
struct BenchRunner : juce::Thread
{
    explicit BenchRunner (std::function<void()> f) : juce::Thread ("bench"), body (std::move (f)) {}
    void run() override  { body(); }
    std::function<void()> body;
};

void runOffMessageThread (std::function<void()> body)
{
    BenchRunner runner (std::move (body));
    runner.startThread();
    while (runner.isThreadRunning())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
}
}

int main (int argc, char** argv)
{
    const double minutes = argc > 1 ? std::atof (argv[1]) : 10.0;
    const juce::String only = argc > 2 ? QLUTF8Text::toString (argv[2]) : juce::String();
    const auto wanted = [&only] (const char* part) { return juce::String (part).contains (only); };
    juce::ScopedJuceInitialiser_GUI juce;
    SilentBenchLogger silent;
    juce::Logger::setCurrentLogger (&silent);
    // Uninstalled before it goes: a logger destroyed while it is current asserts, and the
    // assertion is logged through that half-destroyed logger (a pure virtual call at exit).
    struct LoggerReset
    {
        ~LoggerReset()  { juce::Logger::setCurrentLogger (nullptr); }
    } loggerReset;
    // Script errors (no embed scripts in a fresh support folder) are kept, not shown.
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter scopedAlerts (alerts);

    installReadChainStages();
    QLAudioScanner::install();
    QLMetadataChunkReaders::install();

    const auto work = juce::File::createTempFile ("qlderivedbench");
    work.createDirectory();
    QLMetrics::setStoreFileOverride (work.getChildFile ("metrics.sqlite"));
    auto application = QLApplication::getInstance();
    const auto xfer = work.getChildFile ("xfer");
    emptyFolder (xfer);

    //==========================================================================
    if (wanted ("export"))
    {
        const auto source = work.getChildFile ("Long Source.wav");
        std::printf ("Writing the export source: %.1f minutes, stereo, 48 kHz, 24 bits ...\n", minutes);
        if (! writeStereo (source, (juce::int64) (minutes * 60.0 * 48000.0), 48000.0))
            return 1;
        const auto record = boost::make_shared<QLCFDictionary> (*QLAudioScanner (source).getMetadata());

        constexpr int slices = 16;
        application->valuePrefs.copyPropertiesFrom (transferOptions (xfer), nullptr);
        application->temp.getOrCreateChildWithName ("regions", nullptr).removeAllChildren (nullptr);
        playerAttributes sound;
        sound.sourceFile = source;
        sound.sourcePath = source.getFullPathName();
        sound.metadata = record;
        sound.regions = juce::ValueTree ("regions");
        for (int i = 0; i < slices; ++i)
            sound.regions.appendChild (juce::ValueTree ("region", { { "in", (double) i / slices }, { "out", (double) (i + 1) / slices } }), nullptr);

        // Each side runs three times, taking turns, and the fastest run of each counts: on a
        // shared machine one run of either side can lose a processor to other programs for a
        // large part of its time.
        constexpr int rounds = 3;
        double sequential = 1.0e9, sequentialProcessor = 0.0;
        double pooled = 1.0e9, pooledProcessor = 0.0, setUpSeconds = 0.0;
        int peakRunning = 0;
        int exported = 0, sequentialFiles = 0;
        for (int round = 0; round < rounds; ++round)
        {
            // The same 16 conversions, one after another.
            emptyFolder (xfer);
            {
                const auto processorStart = processorSeconds();
                const auto start = juce::Time::getMillisecondCounterHiRes();
                runOffMessageThread ([&]
                {
                    for (int i = 0; i < slices; ++i)
                    {
                        auto metadata = boost::make_shared<QLCFDictionary> (*record);
                        metadata->setFloat ((float) i / slices, "InPoint");
                        metadata->setFloat ((float) (i + 1) / slices, "OutPoint");
                        QLFileConversion conversion (true, transferOptions (xfer));
                        // The reference is one thread: a writer thread of its own would keep
                        // more than one processor busy and lower the pool's measured gain.
                        conversion.writesOnRunningThread = true;
                        if (conversion.setupSound (source.getFullPathName(), metadata, xfer.getFullPathName(), 0).isEmpty())
                            conversion.runOnCallingThread();
                    }
                });
                const auto seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
                if (seconds < sequential)
                {
                    sequential = seconds;
                    sequentialProcessor = processorSeconds() - processorStart;
                }
            }
            sequentialFiles = xfer.getNumberOfChildFiles (juce::File::findFiles);
            emptyFolder (xfer);

            {
                const int before = QLFileConversion::getNumRunning();
                QLRegionExporter exporter;
                const auto processorStart = processorSeconds();
                const auto start = juce::Time::getMillisecondCounterHiRes();
                exporter.exportRegions (sound);
                const auto setUp = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
                while (! exporter.isIdle())
                {
                    juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
                    peakRunning = juce::jmax (peakRunning, QLFileConversion::getNumRunning() - before);
                }
                const auto seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
                if (seconds < pooled)
                {
                    pooled = seconds;
                    pooledProcessor = processorSeconds() - processorStart;
                    setUpSeconds = setUp;
                }
                exported = exporter.getExportedFiles().size();
            }
        }
        std::printf ("region export, %d slices of %.1f min stereo: pool of 4 %.2f s, one after another %.2f s, %.2fx faster "
                     "(files %d / %d; conversions alive at once, set up for the whole export: %d, run 4 at a time by the pool)\n",
                     slices, minutes, pooled, sequential, sequential / pooled, exported, sequentialFiles, peakRunning);
        // Processor time leaves out the waits for a processor that other programs hold, which
        // wall time counts: its ratio shows whether running four at once costs more work.
        std::printf ("  processor time: pool %.2f s, one after another %.2f s (%.2fx); processors busy on average: pool %.2f, "
                     "one after another %.2f\n",
                     pooledProcessor, sequentialProcessor, sequentialProcessor / juce::jmax (0.001, pooledProcessor),
                     pooledProcessor / pooled, sequentialProcessor / sequential);
        std::printf ("  of the pool's time, setting up the %d slices on the message thread before the pool starts: %.2f s\n", slices,
                     setUpSeconds);
    }

    //==========================================================================
    if (wanted ("composite"))
    {
        constexpr int files = 10;
        juce::Array<playerAttributes> items;
        juce::int64 loadedFloats = 0;
        for (int i = 0; i < files; ++i)
        {
            const auto file = work.getChildFile ("composite/part" + juce::String (i) + ".wav");
            file.getParentDirectory().createDirectory();
            writeStereo (file, 48000 * 30, 48000.0);
            playerAttributes item;
            item.sourceFile = file;
            item.metadata = boost::make_shared<QLCFDictionary> (*QLAudioScanner (file).getMetadata());
            items.add (item);
            loadedFloats += 2 * 48000 * 30;
        }
        juce::ValueTree options ("composite");
        options.copyPropertiesFrom (transferOptions (xfer), nullptr);
        options.setProperty ("spacing", 0.2, nullptr);
        options.setProperty ("maxchannels", 2, nullptr);
        options.setProperty ("active", "m", nullptr);

        const long rssBefore = procStatusKB ("VmRSS:");
        resetPeakMemory();
        double progress = 0.0;
        bool finished = false;
        QLCompositeTransfer transfer (&progress, options);
        transfer.completionCallback = [&finished] (const juce::File&) { finished = true; };
        const auto start = juce::Time::getMillisecondCounterHiRes();
        transfer.start (items);
        while (! finished)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        const double seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
        const long peak = procStatusKB ("VmHWM:") - rssBefore;
        const double heldMB = (double) (loadedFloats * 2) * sizeof (float) / (1024.0 * 1024.0);   // the sounds and the combined buffer
        std::printf ("composite of %d x 30 s stereo: %.2f s, peak memory +%.1f MB beside %.1f MB of floats held (%.2fx)\n",
                     files, seconds, peak / 1024.0, heldMB, (peak / 1024.0) / heldMB);
    }

    //==========================================================================
    if (wanted ("tempo"))
    {
        const auto file = work.getChildFile ("analysis.wav");
        writeStereo (file, 48000 * 300, 48000.0);
        QLTempoKeyAnalysis analysis;
        analysis.path = file.getFullPathName();
        bool ok = false;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        runOffMessageThread ([&] { ok = analyzeTempoAndKey (analysis); });
        const double seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
        std::printf ("tempo and key of 5 min 48 kHz stereo: %.2f s, %.1fx real time (%s, %.2f BPM, %s)\n", seconds, 300.0 / seconds,
                     ok ? "analysed" : "failed", getDetectedTempo (analysis), getDetectedKey (analysis).toRawUTF8());
    }

    //==========================================================================
    if (wanted ("log"))
    {
        auto log = QLLuaProcessLogger::getOrCreate (work.getChildFile ("mirror.sqlite"));
        auto db = log->getDatabase();
        db->beginTransaction();
        for (int i = 0; i < 100000; ++i)
            log->logError (i, "Unable to convert file " + juce::String (i) + ".wav", "mirror");
        db->endTransaction();

        QLCopyFilesLoggerModel model ({ { 1, "error" }, { 2, "type" } });
        model.numRowsFunction = [log] { return log->getErrorCount(); };
        model.rowFunction = [log] (int row) { return log->getError (row); };
        const auto timeRow = [&model] (int row)
        {
            const auto start = juce::Time::getMillisecondCounterHiRes();
            auto record = model.getRow (row);
            return std::make_pair (juce::Time::getMillisecondCounterHiRes() - start, record != nullptr);
        };
        const auto first = timeRow (0);
        const auto last = timeRow (99999);
        const auto cached = timeRow (99999);
        std::printf ("log of %d rows: getRow (0) %.3f ms, getRow (99999) %.3f ms (%.0fx), cached again %.4f ms%s\n",
                     model.getNumRows(), first.first, last.first, last.first / juce::jmax (0.001, first.first), cached.first,
                     first.second && last.second ? "" : "  (a row was missing)");
    }

    work.deleteRecursively();
    return 0;
}
