// Times the scripted file copier over small WAV files: a script's processFile hands back one
// copy job per record (createFileCopier), which the copier's pool runs, against the same copy
// jobs added straight to a bare juce::ThreadPool of the same size right before and right after it,
// in the same run. Prints records per second for both, their ratio, and the time the copier's
// loop waited for its pool (while the pool holds 100 jobs, and for the last ones).
//
//   xvfb-run -a bench_file_copier [records]      (default 10000; 2 and 8 threads)
//
// Needs an X display for the copier's progress window; without one it says so and ends.

#include "BenchSupport.h"
#include "QLTestSupport.h"
#include "app/preferences/QLApplication.h"
#include "foundation/stores/jobs/CopyThreadPoolJob.h"
#include "foundation/values/QLCFDictionary.h"
#include "scripting/stores/QLLuaProcessLogger.h"
#include "widgets/copier/QLFileCopierProgressWindow.h"

#include <boost/make_shared.hpp>

#include <chrono>
#include <cstdio>

#include <unistd.h>

namespace
{
struct CopierBenchWindow : juce::ThreadWithProgressWindow
{
    CopierBenchWindow() : juce::ThreadWithProgressWindow ("Processing Records", true, true) {}
    void run() override {}
};

double copierBenchSeconds (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

const char* const copierBenchScript = R"LUA(
function processFile (path, metadata)
  local name = path:match ('[^/]+$')
  return createFileCopier (path, exportFolder .. pathDivider .. name)
end
)LUA";
}

int main (int argc, char** argv)
{
    qlbench::requireDisplay ("bench_file_copier");
    const int records = argc > 1 ? juce::jmax (1, atoi (argv[1])) : 10000;
    juce::ScopedJuceInitialiser_GUI gui;
    qltest::prepareXServer();
    qltest::TempFolder work;
    QLApplication::setSupportFolderOverride (work.child ("support"));
    auto app = QLApplication::getInstance();
    auto logger = QLLuaProcessLogger::getOrCreate (work.child ("mirror.sqlite"));

    // One small WAV-sized file per record (44-byte header and 4 KB of silence).
    const auto sources = work.child ("sources");
    sources.createDirectory();
    juce::Array<juce::File> files;
    {
        juce::MemoryBlock body (4140, true);
        for (int i = 0; i < records; ++i)
        {
            auto file = sources.getChildFile ("sound" + juce::String (i) + ".wav");
            file.replaceWithData (body.getData(), body.getSize());
            files.add (file);
        }
    }

    QLFileCopierProgressWindow::Callbacks callbacks;
    callbacks.getFilePath = [&files] (int i) { return files[i].getFullPathName(); };
    callbacks.getMetadata = [] (int, bool) { return boost::make_shared<QLCFDictionary>(); };
    juce::BigInteger all;
    all.setRange (0, records, true);

    std::printf ("%d records of 4140 bytes\n", records);
    int run = 0;
    // The bare pool runs right before and right after the copier, each into a folder of its own,
    // so that both meet the same disk and load; the ratio is over the mean of the two.
    auto timeBarePool = [&] (int threads)
    {
        const auto folder = work.child ("bare" + juce::String (++run));
        folder.createDirectory();
        ::sync();
        const auto start = std::chrono::steady_clock::now();
        {
            juce::ThreadPool pool (threads, 0, juce::Thread::Priority::highest);
            for (const auto& file : files)
                pool.addJob (new CopyThreadPoolJob (file, folder.getChildFile (file.getFileName()), nullptr), true);
            while (pool.getNumJobs() > 0)
                juce::Thread::sleep (1);
        }
        return copierBenchSeconds (start);
    };

    // Untimed: the first pass after the sources were written met their write-back and took up
    // to four times as long as the next.
    timeBarePool (2);

    for (int threads : { 2, 8 })
    {
        const auto copierFolder = work.child ("copier" + juce::String (threads));
        copierFolder.createDirectory();

        juce::ValueTree prefs ("transferPrefs");
        prefs.setProperty ("cpuCount", threads, nullptr);
        CopierBenchWindow window;
        QLFileCopierProgressWindow::Statistics statistics;

        const double bareBefore = timeBarePool (threads);
        // Each timed part starts with no writes of an earlier one still going to the disk.
        ::sync();
        const auto start = std::chrono::steady_clock::now();
        QLFileCopierProgressWindow::run (window, copierBenchScript, callbacks, all, copierFolder, false, false, prefs, &statistics);
        const double copierSeconds = copierBenchSeconds (start);
        const double bareAfter = timeBarePool (threads);
        const double bareSeconds = (bareBefore + bareAfter) / 2.0;

        const int copied = copierFolder.getNumberOfChildFiles (juce::File::findFiles);
        std::printf ("%d threads: copier %.0f records/s (%.2f s, %.2f s idle, %d copied), bare pool %.0f records/s "
                     "(%.2f s before, %.2f s after), ratio %.2f\n",
                     threads, records / copierSeconds, copierSeconds, statistics.idleSeconds, copied,
                     records / bareSeconds, bareBefore, bareAfter, copierSeconds / bareSeconds);
    }

    logger = nullptr;
    app = nullptr;
    QLApplication::setSupportFolderOverride ({});
    return 0;
}
