// Times the spot lists: building the tree of 10,000 items in 500 folders from spots.sqlite beside
// plain SELECTs of the same rows, sorting a folder of 1,000 items (one journaled transaction),
// and the spot-list transfer's own time per item over 200 items (the walk, destination,
// metadata, metrics row, flag and spot, outside the conversion: the transfer window answers at
// once) with a stand-in REAPER spotter that takes each spot.
//
// Needs a display (xvfb-run -a) for the transfer windows.
//
//   bench_spotlists [items = 10000] [folders = 500] [sorted = 1000] [transferred = 200]

#include "QLTestSupport.h"

#include "app/preferences/QLApplication.h"
#include "database/sqlite/QLSQLite.h"
#include "foundation/values/QLCFDictionary.h"
#include "network/metrics/QLMetrics.h"
#include "platform/text/QLUTF8Text.h"
#include "spotting/connectors/QLDAWSpot.h"
#include "spotting/spotlists/QLSpotManager.h"
#include "spotting/spotlists/QLTreeBase.h"
#include "spotting/transfer/QLSpotTransfer.h"
#include "transfer/views/QLFileXfer.h"

#include <boost/make_shared.hpp>

#include <cstdio>
#include <ctime>

namespace
{
struct SilentSpotLogger : public juce::Logger
{
    void logMessage (const juce::String&) override {}
};

/** Answers every transfer at once with a second of frames and spots it: what is timed is the
    spot list's own work around the conversion. */
class InstantXfer : public QLFileXfer
{
public:
    explicit InstantXfer (const juce::ValueTree& options) : QLFileXfer (true, options) {}

    juce::int64 transferFile (const juce::String& source, boost::shared_ptr<QLCFDictionary>, const juce::String& folder, int) override
    {
        writtenFiles = { juce::File (folder).getChildFile (juce::File (source).getFileName()) };
        return 48000;
    }

    juce::int64 spotTransferredFiles (juce::int64 spotTime, QLDAWSpot& spotter) override
    {
        spotter.setSourceFile (writtenFiles[0]);
        return spotter.spot (writtenFiles[0].getFileNameWithoutExtension(), 0, 48000, 0, 0, (int) spotTime);
    }
};

/** Takes each spot as the REAPER connector's caller sees it. */
struct FakeReaperSpotter : public QLDAWSpot
{
    int spot (const juce::String&, int, int, int, int, int) override  { ++spots; return 0; }
    bool canSpot() override  { return true; }
    static inline int spots = 0;
};

double millisecondsSince (juce::int64 startTicks)
{
    return juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - startTicks) * 1000.0;
}

/** This thread's processor time in milliseconds: on a busy machine it leaves out the time the
    thread waited for a processor, which wall time counts. */
double threadMilliseconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec * 1000.0 + (double) now.tv_nsec / 1.0e6;
}

int countRows (QLSQLite& db, const juce::String& sql)
{
    auto statement = db.prepare (sql);
    int rows = 0;
    if (statement != nullptr && statement->execute().isEmpty())
        for (auto row = statement->fetchRow(); ! row.empty(); row = statement->fetchRow())
            ++rows;
    return rows;
}
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    qltest::prepareXServer();

    const int items = argc > 1 ? QLUTF8Text::toString (argv[1]).getIntValue() : 10000;
    const int folders = juce::jmax (1, argc > 2 ? QLUTF8Text::toString (argv[2]).getIntValue() : 500);
    const int sorted = argc > 3 ? QLUTF8Text::toString (argv[3]).getIntValue() : 1000;
    const int transferred = argc > 4 ? QLUTF8Text::toString (argv[4]).getIntValue() : 200;

    qltest::TempFolder work;
    QLApplication::setSupportFolderOverride (work.child ("support"));
    work.child ("support").createDirectory();
    // Held for the whole run, as the program holds it: otherwise every look-up would make and
    // drop an application of its own, reading its preferences each time.
    auto application = QLApplication::getInstance();
    QLMetrics::setStoreFileOverride (work.child ("support/metrics.sqlite"));
    SilentSpotLogger silent;
    juce::Logger::setCurrentLogger (&silent);

    auto manager = QLSpotManager::getInstance();
    manager->openDatabase (work.child ("support"));
    manager->buildSpottingRoot();
    auto& db = *manager->getDatabase();

    //==========================================================================
    // The tree: items spread over the folders, written through the listener in one transaction.
    {
        const auto start = juce::Time::getHighResolutionTicks();
        db.beginTransaction();
        auto root = manager->getRootTree();
        const auto metadata = boost::make_shared<QLCFDictionary>();
        metadata->setString ("Door slam, wooden, heavy", "Description");
        for (int f = 0; f < folders; ++f)
        {
            juce::ValueTree folder ("f");
            folder.setProperty ("title", "Folder " + juce::String (f), nullptr);
            root.appendChild (folder, nullptr);
            for (int i = f; i < items; i += folders)
            {
                juce::ValueTree item ("i");
                item.setProperty ("title", "Sound " + juce::String (i), nullptr);
                item.setProperty ("sourcefile", "/sfx/sound" + juce::String (i) + ".wav", nullptr);
                item.setProperty ("umid", "UMID" + juce::String (i), nullptr);
                metadata->setString ("sound" + juce::String (i) + ".wav", "Filename");
                item.setProperty ("assetrecid", manager->addAssetFromDictionary (item, metadata), nullptr);
                folder.appendChild (item, nullptr);
            }
        }
        db.endTransaction();
        const double tree = millisecondsSince (start);

        // The reference: the same rows (folders, assets with their metadata, tracks) written by
        // plain prepared inserts in one transaction into empty copies of the tables.
        std::vector<std::pair<juce::String, std::vector<std::vector<boost::any>>>> tables;
        for (const char* name : { "folders", "assets", "tracks" })
        {
            db.execute (juce::String ("CREATE TABLE `plain_") + name + "` AS SELECT * FROM `" + name + "` WHERE 0");
            std::vector<std::vector<boost::any>> rows;
            if (auto read = db.prepare (juce::String ("SELECT * FROM `") + name + "`"); read != nullptr && read->execute().isEmpty())
                for (auto row = read->fetchRow(); ! row.empty(); row = read->fetchRow())
                    rows.push_back (row);
            tables.emplace_back (name, std::move (rows));
        }
        const auto plainStart = juce::Time::getHighResolutionTicks();
        db.beginTransaction();
        size_t written = 0;
        for (auto& [name, rows] : tables)
        {
            if (rows.empty())
                continue;
            juce::StringArray marks;
            for (size_t c = 0; c < rows.front().size(); ++c)
                marks.add ("?");
            auto insert = db.prepare ("INSERT INTO `plain_" + name + "` VALUES (" + marks.joinIntoString (",") + ")");
            if (insert == nullptr)
                continue;
            for (const auto& row : rows)
            {
                for (size_t c = 0; c < row.size(); ++c)
                    insert->bind ((int) c + 1, row[c]);
                insert->run();
                ++written;
            }
        }
        db.endTransaction();
        const double plainInserts = millisecondsSince (plainStart);
        std::printf ("write %d items in %d folders through the tree: %.0f ms; plain prepared inserts of the same %d rows: %.0f ms (%.1fx)\n",
                     items, folders, tree, (int) written, plainInserts, plainInserts > 0 ? tree / plainInserts : 0.0);
    }

    {
        const auto start = juce::Time::getHighResolutionTicks();
        const double buildCpuStart = threadMilliseconds();
        manager->buildSpottingRoot();
        const double build = millisecondsSince (start);
        const double buildCpu = threadMilliseconds() - buildCpuStart;

        const auto plainStart = juce::Time::getHighResolutionTicks();
        const double plainCpuStart = threadMilliseconds();
        const int rows = countRows (db, "SELECT id, title, xfer_path, supernote_id, ndx FROM folders WHERE hidden IS NULL ORDER BY folder_id, ndx")
                       + countRows (db, "SELECT id, title, transferred, region_in, region_out, sync_point, pitch, umid, superNote, ndx, "
                                        "asset_id FROM tracks ORDER BY folder_id, ndx")
                       + countRows (db, "SELECT id, mduuid, url FROM assets");
        const double plain = millisecondsSince (plainStart);
        const double plainCpu = threadMilliseconds() - plainCpuStart;
        std::printf ("buildSpottingRoot: %.1f ms; plain SELECTs of the same %d rows: %.1f ms (%.1fx); processor time %.1f ms / %.1f ms (%.1fx)\n",
                     build, rows, plain, plain > 0.0 ? build / plain : 0.0, buildCpu, plainCpu, plainCpu > 0.0 ? buildCpu / plainCpu : 0.0);
    }

    //==========================================================================
    {
        juce::ValueTree folder ("f");
        folder.setProperty ("title", "Sorted", nullptr);
        manager->getRootTree().appendChild (folder, nullptr);
        db.beginTransaction();
        for (int i = 0; i < sorted; ++i)
        {
            juce::ValueTree item ("i");
            item.setProperty ("title", "Take " + juce::String ((i * 7919) % sorted), nullptr);
            item.setProperty ("flag", i % 3 == 0, nullptr);
            folder.appendChild (item, nullptr);
        }
        db.endTransaction();

        const auto start = juce::Time::getHighResolutionTicks();
        manager->sortFolder (folder, false);
        const double byTitle = millisecondsSince (start);
        const auto second = juce::Time::getHighResolutionTicks();
        manager->sortFolder (folder, true);
        std::printf ("sortFolder of %d items: %.1f ms by title, %.1f ms by transfer state\n", sorted, byTitle,
                     millisecondsSince (second));
    }

    //==========================================================================
    {
        qltest::TempFolder sources, destination;
        // The run's own options: without a running application there are no preferences to copy.
        juce::ValueTree options ("PREFS");
        options.setProperty ("xferPath", destination.get().getFullPathName(), nullptr);
        options.setProperty ("daw", "REAPER", nullptr);
        options.setProperty ("activateDAW", false, nullptr);
        QLDAWSpot::setRunningDAWs ({ "REAPER" });
        QLDAWSpot::registerSpotter ("REAPER", [] { return new FakeReaperSpotter(); });
        QLFileXfer::factory = [] (bool, const juce::ValueTree& options) { return boost::make_shared<InstantXfer> (options); };

        juce::ValueTree folder ("f");
        folder.setProperty ("title", "Reel", nullptr);
        manager->getRootTree().appendChild (folder, nullptr);
        for (int i = 0; i < transferred; ++i)
        {
            const auto file = sources.child ("s" + juce::String (i) + ".wav");
            file.replaceWithText ("x");
            auto metadata = boost::make_shared<QLCFDictionary>();
            metadata->setString (file.getFileName(), "Filename");
            juce::ValueTree item ("i");
            item.setProperty ("title", "Spot " + juce::String (i), nullptr);
            item.setProperty ("sourcefile", file.getFullPathName(), nullptr);
            item.setProperty ("assetrecid", manager->addAssetFromDictionary (item, metadata), nullptr);
            folder.appendChild (item, nullptr);
        }

        // The usage store is open before any transfer, as the program's controller opens it at
        // start-up: its creation is no sound's work.
        QLMetrics::getInstance();

        QLSpotTransfer run (destination.get(), options);
        const auto start = juce::Time::getHighResolutionTicks();
        const bool ok = run.transferNode (folder, nullptr);
        run.closeWindow();
        const double total = millisecondsSince (start);
        std::printf ("spot-list transfer of %d items (%s, %d spots): %.2f ms per item outside the conversion\n", transferred,
                     ok ? "all done" : "stopped", FakeReaperSpotter::spots, total / juce::jmax (1, transferred));
        QLFileXfer::factory = nullptr;
    }

    manager = nullptr;
    QLSpotManager::releaseInstance();
    application = nullptr;
    juce::Logger::setCurrentLogger (nullptr);
    return 0;
}
