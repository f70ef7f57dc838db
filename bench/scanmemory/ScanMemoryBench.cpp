// The resident memory a file-scan import takes as its folder grows: one folder of N small WAV
// files scanned into a fresh library by QLFileScannerDialog, in a process of its own per size, its
// peak resident set (VmHWM) printed beside that of a plain listing of the same folder (the paths
// read and sorted, nothing scanned) in a process of its own, and the difference per file.
//
//   xvfb-run -a bench_scan_memory [files...]      (default 10000 50000; the issue's 200000 by hand)

#include "BenchSupport.h"
#include "QLTestSupport.h"
#include "app/preferences/QLApplication.h"
#include "database/sqlite_controller/QLSQLiteController.h"
#include "metadata/QLMetadataChunkReaders.h"
#include "platform/text/QLUTF8Text.h"
#include "scanning/dialogs/QLFileScannerDialog.h"
#include "scripting/mainstate/QLLua.h"

#include <cstdio>
#include <string>

namespace
{
const char* const scanMemoryTemplate = R"LUA(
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

/** A hundredth of a second of sound as WAV bytes, made once and written as every file. */
juce::MemoryBlock benchWavBytes (const juce::File& scratch)
{
    {
        juce::AudioBuffer<float> buffer (1, 480);
        for (int i = 0; i < 480; ++i)
            buffer.setSample (0, i, 0.2f * (float) std::sin (i * 0.03));
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (scratch), 48000.0, 1, 16, {}, 0));
        writer->writeFromAudioSampleBuffer (buffer, 0, 480);
    }
    juce::MemoryBlock bytes;
    scratch.loadFileAsData (bytes);
    scratch.deleteFile();
    return bytes;
}

int runChild (const juce::String& mode, const juce::File& folder)
{
    if (mode == "list")
    {
        auto files = folder.findChildFiles (juce::File::findFiles, false, "*.wav");
        juce::StringArray paths;
        for (auto& f : files)
            paths.add (f.getFullPathName());
        paths.sort (false);
        std::printf ("%d %ld 0\n", paths.size(), qlbench::procStatusKB ("VmHWM:"));
        return 0;
    }

    qltest::prepareXServer();
    juce::ScopedJuceInitialiser_GUI gui;
    const auto support = folder.getSiblingFile ("Support " + folder.getFileName());
    support.deleteRecursively();
    QLApplication::setSupportFolderOverride (support);
    int imported = 0;
    juce::int64 libraryBytes = 0;
    {
        auto app = QLApplication::getInstance();
        QLMetadataChunkReaders::install();
        if (QLLua::getInstance()->runString (scanMemoryTemplate) != 0)
            return 1;
        juce::Logger::setCurrentLogger (nullptr);
        QLSQLiteController library;
        if (library.createDatabase ("Bench", "", false).failed())
            return 1;
        {
            QLFileScannerDialog dialog (&library, { folder.getFullPathName() }, false);
            dialog.runScan();
        }
        imported = library.getTotalRecordCount();
    }
    for (const auto& file : support.findChildFiles (juce::File::findFiles, true, "*.sqlite"))
        libraryBytes += file.getSize();
    std::printf ("%d %ld %lld\n", imported, qlbench::procStatusKB ("VmHWM:"), (long long) libraryBytes);
    QLApplication::setSupportFolderOverride ({});
    support.deleteRecursively();
    return 0;
}

/** The numbers a child prints: files seen or imported, its peak resident kilobytes and the
    library's bytes. */
bool runMeasured (const char* self, const juce::String& mode, const juce::File& folder, int& count, long& peak, juce::int64& library)
{
    juce::ChildProcess child;
    if (! child.start (juce::StringArray { self, "--child", mode, folder.getFullPathName() }, juce::ChildProcess::wantStdOut))
        return false;
    const auto output = child.readAllProcessOutput();
    child.waitForProcessToFinish (-1);
    const auto words = juce::StringArray::fromTokens (output.trim(), false);
    if (words.size() != 3)
        return false;
    count = words[0].getIntValue();
    peak = words[1].getLargeIntValue();
    library = words[2].getLargeIntValue();
    return true;
}
}

int main (int argc, char** argv)
{
    if (argc == 4 && QLUTF8Text::toString (argv[1]) == "--child")
        return runChild (QLUTF8Text::toString (argv[2]), juce::File (QLUTF8Text::toString (argv[3])));

    juce::Array<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.add (juce::jmax (1, atoi (argv[i])));
    if (sizes.isEmpty())
        sizes = { 10000, 50000 };

    const auto root = juce::File::createTempFile ("qlscanmemorybench");
    root.createDirectory();
    const auto wav = benchWavBytes (root.getChildFile ("template.wav"));
    // The library's page cache (cache_size pages of 64 kB) is part of the scan's memory until it
    // is full; its file size is printed beside the figures.
    std::printf ("%10s %10s %14s %14s %12s %12s\n", "files", "imported", "scan peak MB", "listing MB", "kB per file", "library MB");
    for (const auto size : sizes)
    {
        const auto folder = root.getChildFile ("Folder " + juce::String (size));
        folder.createDirectory();
        for (int i = 0; i < size; ++i)
            folder.getChildFile ("take" + juce::String (i) + ".wav").replaceWithData (wav.getData(), wav.getSize());

        int imported = 0, listed = 0;
        long scanPeak = 0, listPeak = 0;
        juce::int64 libraryBytes = 0, none = 0;
        if (! runMeasured (argv[0], "scan", folder, imported, scanPeak, libraryBytes) || ! runMeasured (argv[0], "list", folder, listed, listPeak, none))
        {
            std::fprintf (stderr, "a measuring child failed for %d files\n", size);
            return 1;
        }
        std::printf ("%10d %10d %14.1f %14.1f %12.2f %12.1f\n", size, imported, scanPeak / 1024.0, listPeak / 1024.0,
                     (double) (scanPeak - listPeak) / size, (double) libraryBytes / (1 << 20));
        std::fflush (stdout);
        folder.deleteRecursively();
    }
    root.deleteRecursively();
    return 0;
}
