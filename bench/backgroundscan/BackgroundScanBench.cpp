// Times an unchanged rescan of a watched folder: 100,000 tiny WAV files in 5,000 folders whose
// records the library already holds, from the scanner's start until it reports "nothing waiting"
// (-3), beside a plain recursive listing of the same tree in the same run. Prints the files the
// scan opened (must be 0) and the library look-ups (one per folder). Then inserts 100,000 BSON
// records into a scan store from 8 threads and reads them back through getRecordsUnder, printing
// rows per second and the peak resident memory.
//
// The tree and its library are made on the first run and kept in the build folder.
//
//   taskset -c 0-1 bench_backgroundscan [files] [folders] [scan|store]   (default 100000 in 5000, both parts)

#include "QLTestSupport.h"
#include "app/services/QLApplication.h"
#include "database/sqlite_controller/QLSQLiteController.h"
#include "foundation/formats/QLBsonConversion.h"
#include "foundation/values/QLCFDate.h"
#include "foundation/values/QLCFDictionary.h"
#include "metadata/QLMetadataChunkReaders.h"
#include "scanning/background/QLAudioScannerThread.h"
#include "scanning/background/QLScannerDBStorage.h"
#include "scanning/services/QLAudioScanner.h"
#include "scripting/services/QLLua.h"

#include <boost/make_shared.hpp>

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>
#include <vector>

namespace
{
const char* const scanBenchTemplate = R"LUA(
databaseOptions = { templates = { Music = {} } }
function databaseOptions:buildTable (name)
    createField ("Description")
end
function databaseOptions:getIndexes (name) return {} end
function databaseOptions:buildNormaledTables (name)
    createNormaledField ("Pathname", 255)
end
function databaseOptions:buildIXMLFields () end
)LUA";

class CountingLibrary : public QLSQLiteController
{
public:
    FolderListing getFilesInFolder (const juce::String& folderPath) override
    {
        ++listings;
        const auto start = juce::Time::getHighResolutionTicks();
        auto listing = QLSQLiteController::getFilesInFolder (folderPath);
        lookupTicks += juce::Time::getHighResolutionTicks() - start;
        return listing;
    }

    std::atomic<int> listings { 0 };
    std::atomic<juce::int64> lookupTicks { 0 };
};

class OpenCounter : public juce::Logger
{
public:
    void logMessage (const juce::String& message) override
    {
        if (message.startsWith ("Invalid File:"))
            ++invalid;
    }

    std::atomic<int> invalid { 0 };
};

double secondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

long peakResidentKiB()
{
    std::ifstream status ("/proc/self/status");
    std::string key;
    while (status >> key)
    {
        if (key == "VmHWM:")
        {
            long value = 0;
            status >> value;
            return value;
        }
    }
    return 0;
}

void setTimes (const juce::File& file, juce::int64 seconds)
{
    struct timespec times[2] = { { (time_t) seconds, 0 }, { (time_t) seconds, 0 } };
    utimensat (AT_FDCWD, file.getFullPathName().toRawUTF8(), times, 0);
}

juce::MemoryBlock tinyWav()
{
    juce::MemoryBlock bytes;
    {
        juce::AudioBuffer<float> buffer (1, 32);
        buffer.clear();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::MemoryOutputStream (bytes, false), 48000.0, 1, 16, {}, 0));
        writer->writeFromAudioSampleBuffer (buffer, 0, 32);
    }
    return bytes;
}

bool buildCache (const juce::File& tree, CountingLibrary& library, int files, int folders)
{
    std::printf ("building %d files in %d folders and their library (once)...\n", files, folders);
    const auto start = std::chrono::steady_clock::now();
    const auto bytes = tinyWav();
    const juce::int64 stamp = juce::Time::currentTimeMillis() / 1000 - 3600;

    library.beginTransaction();

    for (int i = 0; i < files; ++i)
    {
        const int folder = i % folders;
        auto file = tree.getChildFile ("G" + juce::String (folder / 100)).getChildFile ("F" + juce::String (folder))
                        .getChildFile ("s" + juce::String (i) + ".wav");
        file.getParentDirectory().createDirectory();
        file.replaceWithData (bytes.getData(), bytes.getSize());
        setTimes (file, stamp);

        QLAudioScanner scanner (file);
        auto record = scanner.getMetadata();

        if (record == nullptr || library.addRecord (record, false, 0, false) <= 0)
            return false;
    }

    library.endTransaction();

    // The walk skips entries accessed within the last seconds: every time an hour back, set
    // after the listing (listing a folder whose access time is older than its change time
    // updates it again).
    juce::Array<juce::File> entries;
    for (const auto& entry : juce::RangedDirectoryIterator (tree, true, "*", juce::File::findFilesAndDirectories))
        entries.add (entry.getFile());
    for (auto& entry : entries)
        setTimes (entry, stamp);

    std::printf ("built in %.1f s\n", secondsSince (start));
    return true;
}
}

int main (int argc, char** argv)
{
    const int fileCount = argc > 1 ? juce::jmax (1, atoi (argv[1])) : 100000;
    const int folderCount = argc > 2 ? juce::jmax (1, atoi (argv[2])) : 5000;
    const juce::String part (argc > 3 ? argv[3] : "");

    juce::ScopedJuceInitialiser_GUI gui;
    const juce::File cache (QL_BENCH_CACHE);
    const auto key = juce::String (fileCount) + "-" + juce::String (folderCount);
    const auto tree = cache.getChildFile ("tree-" + key);
    const auto support = cache.getChildFile ("support-" + key);
    const auto ready = cache.getChildFile ("ready-" + key);
    support.createDirectory();
    QLApplication::setSupportFolderOverride (support);

    int status = 0;
    {
        auto app = QLApplication::getInstance();
        QLMetadataChunkReaders::install();

        if (QLLua::getInstance()->runString (scanBenchTemplate) != 0)
            return 1;

        auto library = boost::make_shared<CountingLibrary>();

        if (! ready.existsAsFile())
        {
            tree.deleteRecursively();
            if (library->createDatabase ("Watched", "", false).failed() || ! buildCache (tree, *library, fileCount, folderCount))
            {
                std::fprintf (stderr, "could not build the tree and library\n");
                return 1;
            }
            ready.create();
        }
        else if (library->selectDatabase ("Watched").failed())
        {
            std::fprintf (stderr, "could not open the cached library\n");
            return 1;
        }

        if (part != "store")
        {
        // The unchanged rescan, from start to "nothing waiting".
        OpenCounter opens;
        juce::Logger::setCurrentLogger (&opens);
        library->listings = 0;
        library->lookupTicks = 0;
        QLAbstractScannerThread::setDatabaseController (library.get());
        auto note = app->temp.getOrCreateChildWithName ("scannernote", nullptr);
        auto orphans = library->getDistinctValues ("Pathname", {}, {});

        auto scanStart = std::chrono::steady_clock::now();
        double walked = 0.0, settled = 0.0;
        int stored = 0;
        {
            QLAudioScannerThread scanner (library->getDatabaseUUID(), tree,
                                          boost::make_shared<juce::StringArray> (orphans != nullptr ? *orphans : juce::StringArray()));
            scanner.start (juce::RelativeTime());
            qltest::waitUntil ([&] { return ! scanner.isThreadRunning() && scanner.getNumPendingJobs() == 0; }, 600.0);
            walked = secondsSince (scanStart);
            qltest::waitUntil ([&] { return (int) note["finished"] == -3 || (int) note["finished"] >= 0; }, 600.0);
            settled = secondsSince (scanStart);
            scanner.getRecordsUnder (boost::make_shared<juce::StringArray> (juce::StringArray { "" }),
                                     [&] (float, boost::shared_ptr<QLCFDictionary>, int) { ++stored; return true; });
            std::printf ("final state %d\n", (int) note["finished"]);
        }
        QLAbstractScannerThread::setDatabaseController (nullptr);
        juce::Logger::setCurrentLogger (nullptr);

        // The raw baseline: a plain recursive listing of the same tree, with each entry's times.
        const auto listStart = std::chrono::steady_clock::now();
        int entries = 0;
        for (const auto& entry : juce::RangedDirectoryIterator (tree, true, "*", juce::File::findFilesAndDirectories))
        {
            entries += entry.getModificationTime().toMilliseconds() != 0 ? 1 : 0;
            entries += entry.getFile().getLastAccessTime().toMilliseconds() != 0 ? 0 : 1;
        }
        const double listed = secondsSince (listStart);

        std::printf ("unchanged rescan: walk and jobs %.3f s, to -3 %.3f s; plain listing %.3f s (%d entries); "
                     "walk/listing %.2fx\n", walked, settled, listed, entries, walked / listed);
        std::printf ("files opened %d (stored %d, invalid %d), getFilesInFolder calls %d for %d folders, %.3f s inside them\n",
                     stored + opens.invalid.load(), stored, opens.invalid.load(), library->listings.load(), folderCount,
                     juce::Time::highResolutionTicksToSeconds (library->lookupTicks.load()));

        if (stored + opens.invalid.load() != 0 || library->listings.load() != folderCount)
            status = 2;

        // What the look-ups spend on reading the stored modification dates back.
        const auto parseStart = std::chrono::steady_clock::now();
        double sum = 0;
        for (int i = 0; i < fileCount; ++i)
            sum += QLCFDate (juce::String ("2026-12-16 08:35:") + juce::String (10 + i % 50)).getAbsoluteTime();
        std::printf ("parsing %d stored modification dates alone: %.3f s (%s)\n", fileCount, secondsSince (parseStart),
                     sum != 0 ? "ok" : "none parsed");
        }

        // The store: 100,000 rows from 8 threads, then read back.
        if (part != "scan")
        {
            const auto storeFolder = cache.getChildFile ("store");
            QLScannerDBStorage store ("bench", storeFolder);
            QLScannerDBStorage::current = &store;

            QLCFDictionary record;
            for (auto* field : { "Description", "Category", "SubCategory", "Library", "Show", "Artist", "Notes" })
                record.setString (juce::String (field) + " text of a typical length for a library record", field);
            boost::shared_ptr<juce::MemoryBlock> bson (cfDictionaryToBson (record).release());

            const int rows = 100000, threads = 8;
            const auto insertStart = std::chrono::steady_clock::now();
            std::vector<std::thread> workers;
            for (int t = 0; t < threads; ++t)
                workers.emplace_back ([&, t]
                {
                    for (int i = t; i < rows; i += threads)
                        QLScannerDBStorage::addScanRecord (juce::File ("/bench/F" + juce::String (i % 5000) + "/s" + juce::String (i) + ".wav"),
                                                           bson, {}, i);
                });
            for (auto& worker : workers)
                worker.join();
            const double inserted = secondsSince (insertStart);

            int read = 0;
            const auto readStart = std::chrono::steady_clock::now();
            store.getRecordsUnder (boost::make_shared<juce::StringArray> (juce::StringArray { "/bench" }),
                                   [&] (float, boost::shared_ptr<QLCFDictionary> r, int) { read += r != nullptr ? 1 : 0; return true; });
            const double readBack = secondsSince (readStart);

            std::printf ("store: %d rows inserted from %d threads in %.3f s (%.0f rows/s); %d read back in %.3f s (%.0f rows/s)\n",
                         rows, threads, inserted, rows / inserted, read, readBack, read / readBack);
            if (read != rows)
                status = 3;
        }

        std::printf ("peak resident memory %ld KiB\n", peakResidentKiB());
        library = nullptr;
        app = nullptr;
    }

    QLApplication::setSupportFolderOverride ({});
    return status;
}
