// Times the controller's two bulk database fills against the provider calls they are made of,
// in the same run:
//   1. Updating Database over 50,000 stored scan rows (half of them known records, which are
//      updated, half new, which are added), from the call to the released savepoint, beside the
//      same decoded records added and updated directly through the provider inside one savepoint
//      on a copy of the same library.
//   2. Showing the spot list with 5,000 items (toggleSpotDatabase until the result list holds
//      them), beside addRecord of the same 5,000 records alone into the emptied spot database.
// Best of three runs each.
//
// Runs the progress window of the update job, so it needs a display (xvfb-run -a).
//
//   bench_databaseupdate [rows] [spot items]   (defaults 50000 and 5000)

#include "QLTestSupport.h"

#include "app/content/TrellisContent.h"
#include "app/preferences/QLApplication.h"
#include "controller/QLAppController.h"
#include "database/sqlite_controller/QLSQLiteController.h"
#include "foundation/formats/QLBsonConversion.h"
#include "foundation/values/QLCFDictionary.h"
#include "network/metrics/QLMetrics.h"
#include "platform/text/QLUTF8Text.h"
#include "scanning/background/QLAudioScannerThread.h"
#include "scanning/background/QLScannerDBStorage.h"
#include "scanning/background/ScannerProgress.h"
#include "scripting/mainstate/QLLua.h"
#include "spotting/spotlists/QLSpotItems.h"
#include "scanning/gateway/QLAudioScanner.h"
#include "tags/filelookup/QLAutoLookup.h"
#include "transfer/derived/SplitSourceResampled.h"

#include <boost/make_shared.hpp>

#include <cstdio>
#include <functional>
#include <vector>

namespace
{
const char* const updateBenchTemplate = R"LUA(
databaseOptions = { templates = { ["Music and FX"] = {} } }
function databaseOptions:buildTable (name) createField ("Description") createField ("Category") createField ("Library") end
function databaseOptions:getIndexes (name) return {} end
function databaseOptions:buildNormaledTables (name) createNormaledField ("Library", 64) end
function databaseOptions:buildIXMLFields () end
package.preload.fields = function () return {} end
)LUA";

struct SilentLogger : public juce::Logger
{
    void logMessage (const juce::String&) override {}
};

/** The main content as far as the controller needs it here: a results table and a spot list. */
class BenchContent : public TrellisContent
{
public:
    BenchContent() : TrellisContent (StandIn {})
    {
        table.getHeader().addColumn ("Filename", 1, 100);
        addAndMakeVisible (table);
        setSize (400, 300);
    }

    juce::TableListBox* getResultsTable() override  { return &table; }
    void refreshResults() override {}
    void clearFilters (bool) override {}
    void handOverFilter (const juce::var&, bool) override {}
    juce::ValueTree getSpotListTree() override  { return spotRoot; }

    juce::TableListBox table;
    juce::ValueTree spotRoot { "spotroot" };
};

double seconds (const std::function<void()>& work)
{
    const auto start = juce::Time::getHighResolutionTicks();
    work();
    return juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start);
}

boost::shared_ptr<QLCFDictionary> benchRecord (const juce::String& path, const juce::String& description)
{
    auto record = boost::make_shared<QLCFDictionary>();
    record->setString (path, "FilePath");
    record->setString (description, "Description");
    record->setString ("Rain", "Category");
    record->setString ("Bench Library", "Library");
    return record;
}

juce::String benchPath (int i)
{
    return "/lib/Rain/" + juce::String (i / 1000) + "/take " + juce::String (i) + ".wav";
}
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    // What the program's start-up hands to the lower libraries' hooks.
    QLAudioScanner::install();
    installReadChainStages();
    QLAutoLookup::install();
    qltest::prepareXServer();

    const int rows = argc > 1 ? juce::jmax (2, QLUTF8Text::toString (argv[1]).getIntValue()) : 50000;
    const int spotItems = argc > 2 ? juce::jmax (1, QLUTF8Text::toString (argv[2]).getIntValue()) : 5000;
    const int known = rows / 2;

    juce::TemporaryFile supportHolder;
    const auto support = supportHolder.getFile();
    support.createDirectory();
    QLApplication::setSupportFolderOverride (support);
    QLMetrics::setStoreFileOverride (support.getChildFile ("metrics.sqlite"));
    auto app = QLApplication::getInstance();
    QLLua::getInstance()->runString (updateBenchTemplate);
    SilentLogger silent;
    juce::Logger::setCurrentLogger (&silent);

    BenchContent content;
    auto& controller = *QLAppController::getInstance();
    controller.initialise();
    controller.setContent (&content);

    // The library with the known half, made once and copied for every run.
    const auto databases = support.getChildFile ("Databases");
    {
        QLSQLiteController made;
        made.createDatabase ("Master", "Music and FX", false);
        made.setSavepoint ("fill");
        for (int i = 0; i < known; ++i)
            made.addRecord (benchRecord (benchPath (i), "old"), false, 0, true);
        made.releaseSavepoint ("fill");
    }
    const auto master = databases.getChildFile ("Master.sqlite");

    auto openCopy = [&] (const juce::String& name)
    {
        const auto file = databases.getChildFile (name + ".sqlite");
        file.deleteFile();
        master.copyFileTo (file);
        auto library = boost::make_shared<QLSQLiteController>();
        library->selectDatabase (name);
        return library;
    };

    // The stored rows: the known records by their ids, then the new ones.
    std::vector<boost::shared_ptr<QLCFDictionary>> records;
    std::vector<int> recIDs;
    {
        auto probe = openCopy ("Probe");
        for (int i = 0; i < rows; ++i)
        {
            records.push_back (benchRecord (benchPath (i), "scanned " + juce::String (i)));
            recIDs.push_back (i < known ? probe->findRecIDByFilePath (benchPath (i)) : 0);
        }
    }

    const auto watched = support.getChildFile ("watched");
    watched.createDirectory();
    auto folders = boost::make_shared<juce::StringArray> (juce::StringArray { "/lib/Rain" });

    std::printf ("Updating Database: %d stored rows (%d updates, %d adds)\n", rows, known, rows - known);
    std::printf ("%-28s %10s %12s\n", "run", "seconds", "rows/s");
    double bestJob = 1.0e9, bestDirect = 1.0e9;

    for (int run = 0; run < 3; ++run)
    {
        auto library = openCopy ("Job");
        controller.setCurrentDatabase (library);
        controller.startFolderScanner (library, watched, false);
        qltest::waitUntil ([&] {
            return (int) app->temp.getChildWithName ("scannernote").getProperty ("finished", 0) == ScannerProgress::nothingWaiting; }, 20.0);

        for (int i = 0; i < rows; ++i)
            QLScannerDBStorage::addScanRecord (juce::File (benchPath (i)),
                                               boost::shared_ptr<juce::MemoryBlock> (cfDictionaryToBson (*records[(size_t) i]).release()),
                                               {}, recIDs[(size_t) i]);

        const double job = seconds ([&] { controller.updateDatabaseFromScan (folders); });
        controller.stopFolderScanner();
        controller.setCurrentDatabase (nullptr);
        library.reset();

        auto direct = openCopy ("Direct");
        const double straight = seconds ([&]
        {
            direct->setSavepoint ("subscriber");
            for (int i = 0; i < rows; ++i)
            {
                // Fresh copies, as the job's rows are decoded anew.
                auto record = boost::make_shared<QLCFDictionary> (*records[(size_t) i]);
                if (recIDs[(size_t) i] < 1)
                {
                    direct->addRecord (record, false, 0, false);
                }
                else
                {
                    record->setBool (false, "_SetDirty");
                    direct->updateRecord (recIDs[(size_t) i], record);
                }
            }
            direct->releaseSavepoint ("subscriber");
        });
        direct.reset();

        std::printf ("%-28s %10.3f %12.0f\n", "Updating Database job", job, rows / job);
        std::printf ("%-28s %10.3f %12.0f\n", "provider in one savepoint", straight, rows / straight);
        bestJob = juce::jmin (bestJob, job);
        bestDirect = juce::jmin (bestDirect, straight);
    }
    std::printf ("best: job %.0f rows/s, provider %.0f rows/s, ratio %.2f\n\n", rows / bestJob, rows / bestDirect, bestJob / bestDirect);

    // The spot list: items in 50 folders of two levels.
    {
        auto top = content.spotRoot;
        juce::ValueTree folder;
        for (int i = 0; i < spotItems; ++i)
        {
            if (i % 100 == 0)
            {
                juce::ValueTree outer ("f");
                outer.setProperty ("title", "Reel " + juce::String (i / 100), nullptr);
                top.appendChild (outer, nullptr);
                folder = juce::ValueTree ("f");
                folder.setProperty ("title", "Scene", nullptr);
                outer.appendChild (folder, nullptr);
            }
            juce::ValueTree item ("i");
            item.setProperty ("title", "take " + juce::String (i), nullptr);
            item.setProperty ("mduuid", juce::Uuid().toDashedString(), nullptr);
            item.setProperty ("sourcefile", benchPath (i), nullptr);
            item.setProperty ("inpoint", 0.25, nullptr);
            folder.appendChild (item, nullptr);
        }
    }

    auto spot = boost::dynamic_pointer_cast<QLSQLiteController> (controller.getSpotDatabase());
    std::vector<boost::shared_ptr<QLCFDictionary>> spotRecords;
    std::function<void (juce::ValueTree)> collect = [&] (juce::ValueTree node)
    {
        if (node.hasType ("i"))
        {
            auto record = spotItemToMetadata (node);
            record->setString (getNodeTitle (node), "SpottingFolderPath");
            spotRecords.push_back (record);
            return;
        }
        for (auto child : node)
            collect (child);
    };
    collect (content.spotRoot);

    std::printf ("Spot list: %d items\n", spotItems);
    std::printf ("%-28s %10s %10s\n", "run", "seconds", "results");
    double bestShow = 1.0e9, bestAdd = 1.0e9;
    for (int run = 0; run < 3; ++run)
    {
        controller.setCurrentDatabase (nullptr);
        const double show = seconds ([&] { controller.toggleSpotDatabase(); });
        const int shown = spot->recordCount();

        spot->clearLibrary();
        const double add = seconds ([&]
        {
            for (auto& record : spotRecords)
                spot->addRecord (boost::make_shared<QLCFDictionary> (*record), false, 0, false);
        });

        std::printf ("%-28s %10.3f %10d\n", "show spot list", show, shown);
        std::printf ("%-28s %10.3f %10s\n", "addRecord alone", add, "");
        bestShow = juce::jmin (bestShow, show);
        bestAdd = juce::jmin (bestAdd, add);
    }
    std::printf ("best: show %.3f s, addRecord %.3f s, ratio %.2f\n", bestShow, bestAdd, bestShow / bestAdd);

    controller.setCurrentDatabase (nullptr);
    QLAppController::deleteInstance();
    juce::Logger::setCurrentLogger (nullptr);
    return 0;
}
