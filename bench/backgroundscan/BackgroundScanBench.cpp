// Times an unchanged rescan of a watched folder: 100,000 tiny WAV files in 5,000 folders whose
// records the library already holds, from the scanner's start until its walk and jobs are done
// and until it reports "nothing waiting" (-3), each between two plain recursive listings of the
// same tree, over several rounds; prints every round and the medians. Checks that no round
// opened a file and that each looked up every folder once. Then inserts 100,000 BSON
// records into a scan store from 8 threads and reads them back through getRecordsUnder, printing
// rows per second and the peak resident memory.
//
// The tree and its library are made on the first run and kept in the build folder.
//
//   bench_backgroundscan [files] [folders] [scan|store|both] [rounds]   (default 100000 in 5000, both parts, 5 rounds)

#include "QLTestSupport.h"
#include "app/preferences/QLApplication.h"
#include "database/sqlite_controller/QLSQLiteController.h"
#include "foundation/files/FileNameHelpers.h"
#include "foundation/formats/QLBsonConversion.h"
#include "foundation/text/QLRegEx.h"
#include "foundation/values/QLCFDate.h"
#include "foundation/values/QLCFDictionary.h"
#include "metadata/QLMetadataChunkReaders.h"
#include "platform/text/QLUTF8Text.h"
#include "scanning/background/QLAudioScannerThread.h"
#include "scanning/background/QLScannerDBStorage.h"
#include "scanning/gateway/QLAudioScanner.h"
#include "scripting/mainstate/QLLua.h"

#include <boost/make_shared.hpp>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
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

struct Listing
{
    double seconds = 0;
    int entries = 0;
    juce::Time newestAccess;
};

// The limit the rescan is held to: a plain recursive listing of the same tree with each entry's
// times, as a program that knew nothing of the library would read them.
Listing listTree (const juce::File& tree)
{
    Listing listing;
    const auto start = std::chrono::steady_clock::now();
    for (const auto& entry : juce::RangedDirectoryIterator (tree, true, "*", juce::File::findFilesAndDirectories))
    {
        const auto accessed = entry.getFile().getLastAccessTime();
        listing.entries += entry.getModificationTime().toMilliseconds() != 0 ? 1 : 0;
        listing.newestAccess = juce::jmax (listing.newestAccess, accessed);
    }
    listing.seconds = secondsSince (start);
    return listing;
}

struct Rescan
{
    double walkAlone = 0, walked = 0, settled = 0, lookupSeconds = 0;
    int stored = 0, invalid = 0, lookups = 0, finalState = 0;
};

// One unchanged rescan, from the scanner's start until its walk has ended ("walkAlone"), until
// its walk and jobs are done ("walked") and until it reports its final state ("settled"; that
// waits for the scanner's 800 ms timer).
Rescan rescanTree (QLApplication& app, CountingLibrary& library, const juce::File& tree, const juce::StringArray& orphans)
{
    Rescan run;
    OpenCounter opens;
    juce::Logger::setCurrentLogger (&opens);
    library.listings = 0;
    library.lookupTicks = 0;
    QLAbstractScannerThread::setDatabaseController (&library);
    auto note = app.temp.getOrCreateChildWithName ("scannernote", nullptr);

    const auto start = std::chrono::steady_clock::now();
    {
        QLAudioScannerThread scanner (library.getDatabaseUUID(), tree, boost::make_shared<juce::StringArray> (orphans));
        scanner.start (juce::RelativeTime());
        qltest::waitUntil ([&] { return ! scanner.isThreadRunning(); }, 600.0);
        run.walkAlone = secondsSince (start);
        qltest::waitUntil ([&] { return scanner.getNumPendingJobs() == 0; }, 600.0);
        run.walked = secondsSince (start);
        qltest::waitUntil ([&] { return (int) note["finished"] == -3 || (int) note["finished"] >= 0; }, 600.0);
        run.settled = secondsSince (start);
        run.finalState = (int) note["finished"];
        scanner.getRecordsUnder (boost::make_shared<juce::StringArray> (juce::StringArray { "" }),
                                 [&] (float, boost::shared_ptr<QLCFDictionary>, int) { ++run.stored; return true; });
    }
    QLAbstractScannerThread::setDatabaseController (nullptr);
    juce::Logger::setCurrentLogger (nullptr);

    run.invalid = opens.invalid.load();
    run.lookups = library.listings.load();
    run.lookupSeconds = juce::Time::highResolutionTicksToSeconds (library.lookupTicks.load());
    return run;
}

double medianOf (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const auto middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

// Rescans and listings alternate, each rescan between two listings, after one of each to warm
// the caches: both then read the same cached tree, and a machine whose load changes during the
// run moves the rescan and the listings beside it alike. The ratio of each round is the rescan
// over the mean of its two listings; the figure is their median.
bool timeRescans (QLApplication& app, CountingLibrary& library, const juce::File& tree, int fileCount, int folderCount, int rounds)
{
    auto distinct = library.getDistinctValues ("Pathname", {}, {});
    const auto orphans = distinct != nullptr ? *distinct : juce::StringArray();

    // Listing a folder whose access time is older than its change time (as the build leaves it)
    // moves its access time to now, and the walk leaves entries touched within 4 seconds for the
    // next start: the warm-up waits until the newest access time is out of that margin.
    listTree (tree);
    const auto warm = listTree (tree);
    const auto clear = warm.newestAccess + juce::RelativeTime::seconds (5.0);
    while (juce::Time::getCurrentTime() < clear)
        juce::Thread::sleep (50);

    auto check = [&] (const Rescan& run)
    {
        const bool ok = run.stored + run.invalid == 0 && run.lookups == folderCount && run.finalState == -3;
        if (! ok)
            std::printf ("  WRONG: files opened %d (stored %d, invalid %d), getFilesInFolder calls %d for %d folders, final state %d\n",
                         run.stored + run.invalid, run.stored, run.invalid, run.lookups, folderCount, run.finalState);
        return ok;
    };

    bool ok = true;
    const auto first = rescanTree (app, library, tree, orphans);
    ok = check (first) && ok;
    std::printf ("warm-up: listing %.3f s (%d entries), rescan %.3f s\n", warm.seconds, warm.entries, first.walked);

    std::vector<double> ratios, walks, lists, lookups;
    for (int round = 1; round <= rounds; ++round)
    {
        const auto before = listTree (tree);
        const auto run = rescanTree (app, library, tree, orphans);
        const auto after = listTree (tree);
        ok = check (run) && ok;

        const double listed = (before.seconds + after.seconds) / 2.0;
        ratios.push_back (run.walked / listed);
        walks.push_back (run.walked);
        lists.push_back (listed);
        lookups.push_back (run.lookupSeconds);
        std::printf ("round %d: listing %.3f s, rescan walk and jobs %.3f s (walk %.3f s, to -3 %.3f s; %d look-ups, "
                     "%.3f s inside them), listing %.3f s: %.2fx\n", round, before.seconds, run.walked, run.walkAlone,
                     run.settled, run.lookups, run.lookupSeconds, after.seconds, ratios.back());
    }

    std::printf ("unchanged rescan of %d files in %d folders, median of %d rounds: walk and jobs %.3f s, plain listing %.3f s, "
                 "walk/listing %.2fx (%.2f-%.2fx); look-ups %.3f s\n", fileCount, folderCount, rounds, medianOf (walks),
                 medianOf (lists), medianOf (ratios), *std::min_element (ratios.begin(), ratios.end()),
                 *std::max_element (ratios.begin(), ratios.end()), medianOf (lookups));

    // What the look-ups spend on reading the stored modification dates back.
    const auto parseStart = std::chrono::steady_clock::now();
    double sum = 0;
    for (int i = 0; i < fileCount; ++i)
        sum += QLCFDate (juce::String ("2026-12-16 08:35:") + juce::String (10 + i % 50)).getAbsoluteTime();
    std::printf ("parsing %d stored modification dates alone: %.3f s (%s)\n", fileCount, secondsSince (parseStart),
                 sum != 0 ? "ok" : "none parsed");

    // And what a scan of new files spends on their readable names (one per file it reads): on its
    // own, and while another QLRegEx keeps the pattern cache alive, as the program's start-up does.
    int named = 0;
    auto makeNames = [&]
    {
        const auto nameStart = std::chrono::steady_clock::now();
        for (int i = 0; i < fileCount; ++i)
            named += makeReadableName ("DoorSlamHeavy_Metal#" + juce::String (i) + "b.L.wav").isNotEmpty() ? 1 : 0;
        return secondsSince (nameStart);
    };
    const double alone = makeNames();
    double withCache = 0;
    {
        const QLRegEx keeper ("(\\.[Ll]$)|(\\.[Ll](?=\\..{3,4}$))");
        withCache = makeNames();
    }
    std::printf ("making %d readable names alone: %.3f s (%.3f s with the pattern cache kept) (%s)\n", fileCount, alone, withCache,
                 named == 2 * fileCount ? "ok" : "some empty");
    return ok;
}
}

int main (int argc, char** argv)
{
    const int fileCount = argc > 1 ? juce::jmax (1, atoi (argv[1])) : 100000;
    const int folderCount = argc > 2 ? juce::jmax (1, atoi (argv[2])) : 5000;
    const auto part = QLUTF8Text::toString (argc > 3 ? argv[3] : nullptr);
    const int rounds = argc > 4 ? juce::jmax (1, atoi (argv[4])) : 5;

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

        if (part != "store" && ! timeRescans (*app, *library, tree, fileCount, folderCount, rounds))
            status = 2;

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
