// Times a file-scan import of short WAV files through QLFileScannerDialog (producer, pool of scan
// jobs and the database adder inside one transaction) and, in the same run, its two halves alone:
// QLAudioScanner::getMetadata over the same files on one thread, and the record writer
// (addRecord inside one BEGIN/END) over the records that gives. Prints records per second for
// each and the ratio of the whole run's time to the slower half's.
//
//   xvfb-run -a bench_import_scan [files] [folders]      (default 10000 files in 100 folders)

#include "QLTestSupport.h"
#include "app/preferences/QLApplication.h"
#include "database/sqlite_controller/QLSQLiteController.h"
#include "foundation/values/QLCFDictionary.h"
#include "metadata/QLMetadataChunkReaders.h"
#include "scanning/dialogs/QLFileScannerDialog.h"
#include "scanning/gateway/QLAudioScanner.h"
#include "scripting/mainstate/QLLua.h"


#include <chrono>
#include <cstdio>
#include <vector>

namespace
{
const char* const importBenchTemplate = R"LUA(
databaseOptions = { templates = { Music = {} } }
function databaseOptions:buildTable (name)
    createField ("Description")
    createField ("Category")
    createField ("Library")
end
function databaseOptions:getIndexes (name) return { "Description" } end
function databaseOptions:buildNormaledTables (name) end
function databaseOptions:buildIXMLFields () end
)LUA";


double secondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

void writeBenchWav (const juce::File& file, int frames)
{
    juce::AudioBuffer<float> buffer (1, frames);
    for (int i = 0; i < frames; ++i)
        buffer.setSample (0, i, 0.2f * (float) std::sin (i * 0.03));
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 1, 16, {}, 0));
    writer->writeFromAudioSampleBuffer (buffer, 0, frames);
}

std::unique_ptr<QLSQLiteController> freshLibrary (const juce::String& name)
{
    auto controller = std::make_unique<QLSQLiteController>();
    if (controller->createDatabase (name, "", false).failed())
        return nullptr;
    return controller;
}
}

int main (int argc, char** argv)
{
    const int fileCount = argc > 1 ? juce::jmax (1, atoi (argv[1])) : 10000;
    const int folderCount = argc > 2 ? juce::jmax (1, atoi (argv[2])) : 100;

    qltest::prepareXServer();
    juce::ScopedJuceInitialiser_GUI gui;
    const auto root = juce::File::createTempFile ("qlimportbench");
    root.createDirectory();
    QLApplication::setSupportFolderOverride (root.getChildFile ("Support"));
    {
        auto app = QLApplication::getInstance();
        QLMetadataChunkReaders::install();
        if (QLLua::getInstance()->runString (importBenchTemplate) != 0)
        {
            std::fprintf (stderr, "template script failed\n");
            return 1;
        }

        const auto library = root.getChildFile ("Library");
        juce::Array<juce::File> files;
        for (int i = 0; i < fileCount; ++i)
        {
            auto folder = library.getChildFile ("Folder " + juce::String (i % folderCount));
            folder.createDirectory();
            auto file = folder.getChildFile ("take" + juce::String (i) + ".wav");
            writeBenchWav (file, 4800);
            files.add (file);
        }
        juce::Logger::setCurrentLogger (nullptr);

        // The whole import run.
        auto runLibrary = freshLibrary ("BenchRun");
        auto start = std::chrono::steady_clock::now();
        {
            QLFileScannerDialog dialog (runLibrary.get(), { library.getFullPathName() }, false);
            dialog.runScan();
        }
        const double runSeconds = secondsSince (start);
        const int imported = runLibrary->getTotalRecordCount();
        runLibrary.reset();

        // The gateway alone, on one thread.
        std::vector<boost::shared_ptr<QLCFDictionary>> records;
        records.reserve ((size_t) fileCount);
        start = std::chrono::steady_clock::now();
        for (auto& file : files)
            records.push_back (QLAudioScanner (file).getMetadata());
        const double readSeconds = secondsSince (start);

        // The writer alone, over the same records.
        auto writerLibrary = freshLibrary ("BenchWriter");
        start = std::chrono::steady_clock::now();
        writerLibrary->beginTransaction();
        for (auto& record : records)
            if (record != nullptr)
                writerLibrary->addRecord (record, false, 0, false);
        writerLibrary->endTransaction();
        const double writeSeconds = secondsSince (start);
        writerLibrary.reset();

        const double slower = juce::jmax (readSeconds, writeSeconds);
        std::printf ("files %d in %d folders, imported %d, pool threads %d\n", fileCount, folderCount, imported,
                     juce::jmax (2, juce::jmin (6, juce::SystemStats::getNumCpus())));
        std::printf ("whole run:        %8.0f records/s (%.2f s)\n", imported / runSeconds, runSeconds);
        std::printf ("getMetadata alone:%8.0f records/s (%.2f s)\n", fileCount / readSeconds, readSeconds);
        std::printf ("writer alone:     %8.0f records/s (%.2f s)\n", fileCount / writeSeconds, writeSeconds);
        std::printf ("run / slower part: %.2f\n", runSeconds / slower);
    }
    QLApplication::setSupportFolderOverride ({});
    root.deleteRecursively();
    return 0;
}
