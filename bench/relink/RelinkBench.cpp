// Times the file linker's locateFile as the cache builders call it, from 4 threads over 100,000
// stored "/Volumes/SFX/..." paths of files that exist under a root labelled SFX, beside plain
// File::existsAsFile of the same local candidates in the same run; and the transfer history's
// reload on a metrics store of 100,000 log_filetransfer rows beside the bare query, and its update
// after each finished transfer beside the logging of the transfer's row.
//
//   bench_relink [paths = 100000]

#include "app/preferences/QLApplication.h"
#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteStatement.h"
#include "foundation/values/QLCFDictionary.h"
#include "network/metrics/QLMetrics.h"
#include "platform/volumes/QLVolumeTable.h"
#include "transfer/relink/QLFileLinker.h"
#include "transfer/views/QLTransferViewer.h"

#include <boost/make_shared.hpp>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace
{
double benchSeconds (const std::function<void()>& work)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    work();
    return (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
}

double onFourThreads (int count, const std::function<bool (int)>& probe)
{
    std::atomic<int> next { 0 }, misses { 0 };
    const auto seconds = benchSeconds ([&]
    {
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back ([&]
            {
                for (int i; (i = next++) < count;)
                    if (! probe (i))
                        ++misses;
            });
        for (auto& thread : threads)
            thread.join();
    });
    if (misses > 0)
        std::printf ("  (%d misses)\n", misses.load());
    return seconds;
}
}

int main (int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi (argv[1]) : 100000;
    juce::ScopedJuceInitialiser_GUI gui;
    const auto base = juce::File::createTempFile ("relinkbench");
    base.createDirectory();
    QLApplication::setSupportFolderOverride (base.getChildFile ("support"));
    auto app = QLApplication::getInstance();

    // 100 folders of count / 100 files under a root labelled SFX.
    const auto root = base.getChildFile ("sfxroot");
    juce::StringArray stored, local;
    for (int i = 0; i < count; ++i)
    {
        const auto rest = "Lib" + juce::String (i % 100) + "/take" + juce::String (i) + ".wav";
        const auto file = root.getChildFile (rest);
        if (i < 100)
            file.getParentDirectory().createDirectory();
        file.create();
        stored.add ("/Volumes/SFX/" + rest);
        local.add (file.getFullPathName());
    }
    QLVolumeTable::setOverride (root.getFullPathName().toStdString(), "SFX", 1);
    auto& linker = fileLinkOptionsInstance();
    linker.mapDrives();

    const auto plain = onFourThreads (count, [&] (int i) { return juce::File (local[i]).existsAsFile(); });
    const auto located = onFourThreads (count, [&] (int i) { return linker.locateFile (stored[i]).isNotEmpty(); });
    std::printf ("locateFile, 4 threads: %.0f calls/s; File::existsAsFile of the candidates: %.0f/s; ratio %.2f\n",
                 count / located, count / plain, located / plain);

    // The history over a store of count rows (one in ten not a first file).
    QLMetrics::setStoreFileOverride (base.getChildFile ("metrics.sqlite"));
    auto database = QLMetrics::getInstance()->getDatabase();
    database->beginTransaction();
    for (int i = 0; i < count; ++i)
        database->execute ("INSERT INTO `log_filetransfer` (`dest_filename`,`destfile`,`timestamp`,`main_stem`,`mac_path`,`hidden`) VALUES ('take"
                           + juce::String (i) + ".wav','" + local[i % local.size()] + "','"
                           + (juce::Time (2026, 0, 1, 0, 0) + juce::RelativeTime::seconds (i)).formatted ("%Y-%m-%d %H:%M:%S")
                           + "'," + juce::String (i % 10 == 0 ? 0 : 1) + ",0,0)");
    database->endTransaction();

    const int rounds = 20;
    QLTransferViewerModel model;
    const auto reload = benchSeconds ([&] { for (int r = 0; r < rounds; ++r) model.loadHistory(); }) / rounds;
    const auto bare = benchSeconds ([&]
    {
        for (int r = 0; r < rounds; ++r)
        {
            auto statement = database->prepare (QLTransferViewerModel::historyQuery());
            statement->execute();
            while (! statement->fetchRow().empty()) {}
        }
    }) / rounds;
    std::printf ("history reload (%d rows listed of %d): %.2f ms; bare query: %.2f ms; ratio %.2f\n",
                 model.getNumRows(), count, reload * 1000.0, bare * 1000.0, reload / bare);

    // What the history does after each finished transfer (reads the rows it logged), beside the
    // logging of that transfer's row itself: both stay the same whatever the history holds.
    const int transfers = 200;
    auto metadata = boost::make_shared<QLCFDictionary>();
    double logging = 0.0, updating = 0.0;
    for (int t = 0; t < transfers; ++t)
    {
        const auto name = "new" + juce::String (t) + ".wav";
        logging += benchSeconds ([&] { QLMetrics::getInstance()->logFileTransfer (name, local[t % local.size()], "umid", true, metadata); });
        updating += benchSeconds ([&] { model.loadNewRows(); });
    }
    std::printf ("after each finished transfer (%d rows in the history): %.3f ms; logging its row: %.3f ms; ratio %.2f; a full reload %.2f ms\n",
                 count + transfers, updating * 1000.0 / transfers, logging * 1000.0 / transfers, updating / logging, reload * 1000.0);

    database = nullptr;
    QLMetrics::deleteInstance();
    QLVolumeTable::clearOverrides();
    app = nullptr;
    base.deleteRecursively();
    return 0;
}
