// Times the controller's search path on the library of bench_search: runSearch from the call to
// the replaced result list and the result-set signal (which builds the bit set of the results
// for the tag browser), beside the database controller's search alone for the same requests.
// Three cases: a text term, a facet while the search is locked (within the whole library), and
// the chain of a term that finds nothing (drop the pill, search the rest, fall back to a
// filename search that finds nothing either). The metrics insert and the result-bit building are
// timed on their own. Best of five runs each; ratios are to the database search's best.
//
// Runs the real main content, so it needs a display (xvfb-run -a).
//
//   bench_controllersearch [library file]   (default: the 1,000,000-record library that
//                                            bench_search keeps beside its program; run
//                                            "bench_search 1000000" once first)

#include "QLTestSupport.h"

#include "app/hooks/QLStartupHooks.h"
#include "app/window/TopToolbarComponent.h"
#include "app/content/TrellisContent.h"
#include "app/hooks/TrellisContentHooks.h"
#include "app/preferences/QLApplication.h"
#include "controller/QLAppController.h"
#include "database/sqlite_controller/QLSQLiteController.h"
#include "network/metrics/QLMetrics.h"
#include "platform/text/QLUTF8Text.h"
#include "scripting/mainstate/QLLua.h"
#include "search/filters/AmalgamFilterHolder.h"
#include "search/filters/SearchBox.h"
#include "tags/multitags/QLMultiTagsDB.h"
#include "scanning/gateway/QLAudioScanner.h"
#include "tags/filelookup/QLAutoLookup.h"
#include "transfer/derived/SplitSourceResampled.h"

#include <boost/make_shared.hpp>

#include <cstdio>
#include <functional>

namespace
{
const char* const benchTemplate = R"LUA(
databaseOptions = { templates = { ["Music and FX"] = {} } }
function databaseOptions:buildTable (name) createField ("Description") createField ("Category") createField ("Library") end
function databaseOptions:getIndexes (name) return {} end
function databaseOptions:buildNormaledTables (name) createNormaledField ("Library", 64) end
function databaseOptions:buildIXMLFields () end
package.preload.fields = function () return {} end
)LUA";

double bestOf (int runs, const std::function<void()>& prepare, const std::function<void()>& work)
{
    double best = 1.0e9;
    for (int i = 0; i < runs; ++i)
    {
        if (prepare)
            prepare();
        const auto start = juce::Time::getHighResolutionTicks();
        work();
        best = juce::jmin (best, juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start));
    }
    return best;
}

/** Drops the log: the search log lines would otherwise flood the figures (and cost terminal time). */
struct SilentLogger : public juce::Logger
{
    void logMessage (const juce::String&) override {}
};

juce::var filterList (const char* json)
{
    return juce::JSON::parse (json);
}
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    // What the program's start-up hands to the lower libraries' hooks.
    QLAudioScanner::install();
    installReadChainStages();
    QLAutoLookup::install();
    qltest::prepareXServer();   // the forgiving X error handler the program has in its application object

    const auto libraryFile = argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile (QLUTF8Text::toString (argv[1]))
                                      : juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                                            .getParentDirectory().getParentDirectory()
                                            .getChildFile ("search/bench_search_library_1000000.sqlite");
    if (! libraryFile.existsAsFile())
    {
        std::printf ("no library at %s: run bench_search 1000000 first\n", libraryFile.getFullPathName().toRawUTF8());
        return 1;
    }

    juce::TemporaryFile supportHolder;
    const auto support = supportHolder.getFile();
    support.createDirectory();
    QLApplication::setSupportFolderOverride (support);
    QLMetrics::setStoreFileOverride (support.getChildFile ("metrics.sqlite"));
    auto app = QLApplication::getInstance();
    QLLua::getInstance()->runString (benchTemplate);
    app->v5Prefs.setProperty ("filenameSearch", true, nullptr);   // off in new preferences
    SilentLogger silent;
    juce::Logger::setCurrentLogger (&silent);

    auto& hooks = TrellisContentHooks::get();
    hooks.prepareController = [] { QLAppController::getInstance()->initialise(); };
    hooks.attachContent = [] (TrellisContent* view)
    {
        QLAppController::getInstance()->setContent (view);
        return QLAppController::getInstance()->getResultsListModel();
    };
    hooks.runSearch = [] (const juce::var& request, const juce::var& filters)
    {
        QLAppController::getInstance()->runSearch (request, filters);
    };
    QLStartupHooks::get().deleteController = [] { QLAppController::deleteInstance(); };

    {
        auto window = std::make_unique<TrellisContent>();
        window->setSize (1400, 900);
        auto& controller = *QLAppController::getInstance();
        auto& row = *window->getFilterHolder();

        auto library = boost::make_shared<QLSQLiteController>();
        if (library->openDatabaseFile (libraryFile).failed())
        {
            std::printf ("the library does not open\n");
            return 1;
        }
        library->whereAll();
        controller.setCurrentDatabase (library);
        std::printf ("library: %s, %d records\n", libraryFile.getFullPathName().toRawUTF8(), library->recordCount());

        // A small multi-tag file makes the controller listen for result sets, as it does once
        // the builder has run: every search then builds the result bits for the tag browser.
        {
            QLMultiTagsDB tags;
            tags.open (support, library->getDatabaseName() + ".sqlite");
            tags.addTag ("Category", "doors", 1);
            tags.saveTables();
        }
        controller.attachMultiTags (library, nullptr);
        std::printf ("multi-tag listener: %s\n", controller.getMultiTagsDatabase() != nullptr ? "on" : "OFF");

        struct Case
        {
            const char* name;
            const char* filters;
            bool locked;
            const char* boxText;
            std::vector<const char*> databaseRequests;   // what the database alone runs for it
        };
        const Case cases[] = {
            { "text term", R"([{"term":"rain"}])", false, "rain", { R"({"terms":[{"term":"rain"}]})" } },
            { "facet, locked", R"([{"facet":"Category","value":"DOORS","sidefilter":false}])", true, "", { nullptr } },
            { "no result, fallback", R"([{"term":"zzqqx"}])", false, "zzqqx", { R"({"terms":[{"term":"zzqqx"}]})", nullptr } },
        };

        std::printf ("\n%-22s %10s %12s %12s %8s\n", "case", "results", "runSearch s", "database s", "ratio");

        for (const auto& c : cases)
        {
            const auto filters = filterList (c.filters);
            const auto request = AmalgamFilterHolder::buildSearchRequest (filters);

            // The database-only requests: a null entry stands for the case's own request or, for
            // the fallback, the filename search's request.
            std::vector<juce::var> requests, components;
            for (auto* json : c.databaseRequests)
            {
                if (json == nullptr && requests.empty())
                {
                    requests.push_back (request);
                    components.push_back (filters);
                }
                else if (json == nullptr)
                {
                    auto fallback = filterList (R"([{"advanced":{"items":[{"field":"Filename","type":8,"datatype":2,"value":"zzqqx"}]}}])");
                    requests.push_back (AmalgamFilterHolder::buildSearchRequest (fallback));
                    components.push_back (fallback);
                }
                else
                {
                    requests.push_back (juce::JSON::parse (json));
                    components.push_back (filters);
                }
            }

            auto prepare = [&]
            {
                controller.setSearchLock (false);
                library->whereAll();
                if (c.locked)
                    controller.setSearchLock (true);
                window->getTopToolbar()->getSearchBox()->setText (c.boxText, false);
                row.setFilters (filters, false);
            };

            // Fresh copies for every run: the state tree runs a search only when the request
            // value changes, as the filter row's new request object does each time.
            std::vector<juce::var> fresh;
            const double databaseAlone = bestOf (5, [&]
            {
                prepare();
                fresh.clear();
                for (auto& r : requests)
                    fresh.push_back (juce::JSON::parse (juce::JSON::toString (r)));
            }, [&]
            {
                for (size_t i = 0; i < fresh.size(); ++i)
                    library->setCurrentSearch (fresh[i], components[i]);
            });

            const double viaController = bestOf (5, [&] { prepare(); controller.waitForSearchLog(); },
                                                 [&] { controller.runSearch (row.getSearchRequest(), row.getFilters()); });
            const int found = library->recordCount();

            // What runSearch adds besides the search on the message thread: the request's JSON and
            // the result bits of the result-set signal (the metrics row is written behind it).
            const double extras = bestOf (5, {}, [&]
            {
                const auto text = juce::JSON::toString (row.getSearchRequest());
                juce::ignoreUnused (text);
                controller.emitResultSet (found > 0);
            });

            std::printf ("%-22s %10d %12.4f %12.4f %8.2f   (JSON + result bits alone: %.4f s)\n", c.name, found, viaController, databaseAlone, viaController / databaseAlone, extras);
        }

        // The two parts of runSearch that are not the database's search.
        controller.setSearchLock (false);
        library->whereAll();
        const int all = library->recordCount();
        const double bits = bestOf (5, {}, [&] { auto b = library->getResultsAsBits(); juce::ignoreUnused (b); });
        library->setCurrentSearch (juce::JSON::parse (R"({"terms":[{"term":"rain"}]})"), filterList (R"([{"term":"rain"}])"));
        const int rainCount = library->recordCount();
        const double rainBits = bestOf (5, {}, [&] { auto b = library->getResultsAsBits(); juce::ignoreUnused (b); });
        const auto json = juce::JSON::toString (juce::JSON::parse (R"({"terms":[{"term":"rain"}]})"));
        controller.waitForSearchLog();
        const double metrics = bestOf (5, {}, [&] { QLMetrics::getInstance()->logSearch (json, rainCount, false); });

        std::printf ("\nresult bits of %d ids: %.4f s; of %d ids: %.4f s\n", all, bits, rainCount, rainBits);
        std::printf ("metrics insert (one search log row, written off the message thread): %.5f s\n", metrics);

        controller.setCurrentDatabase (nullptr);
        window = nullptr;
    }

    QLAppController::deleteInstance();
    QLMetrics::deleteInstance();
    juce::Logger::setCurrentLogger (nullptr);
    app = nullptr;
    support.deleteRecursively();
    return 0;
}
