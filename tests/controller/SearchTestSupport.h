#pragma once

#include "ControllerTestSupport.h"

#include "app/hooks/QLStartupHooks.h"
#include "app/window/TopToolbarComponent.h"
#include "app/hooks/TrellisContentHooks.h"
#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteStatement.h"
#include "database/sqlite/SQLiteValues.h"
#include "search/filters/AmalgamFilterHolder.h"
#include "search/filters/SearchBox.h"
#include "widgets/buttons/QLRoundedTextButton.h"

namespace qltest
{
/** The real main content wired to the controller as the program wires it, over a library of
    twenty records whose full-text index covers Description only (so a text term never finds a
    file name): Filename "door_NN.wav" / "rain_NN.wav", Category DOORS / WEATHER, Library
    "Lib A" / "Lib B", Channels 1 / 2. */
struct SearchWindowFixture : public ControllerFixture
{
    SearchWindowFixture()
    {
        // The metrics store is a process singleton: each test's opens on that test's file.
        QLMetrics::deleteInstance();
        prepareXServer();
        auto& hooks = TrellisContentHooks::get();
        hooks = {};
        hooks.player = [this] { return &player; };
        hooks.prepareController = [] { QLAppController::getInstance()->initialise(); };
        hooks.attachContent = [] (TrellisContent* view)
        {
            auto* c = QLAppController::getInstance();
            c->setContent (view);
            return c->getResultsListModel();
        };
        hooks.runSearch = [] (const juce::var& request, const juce::var& filters)
        {
            QLAppController::getInstance()->runSearch (request, filters);
        };
        QLStartupHooks::get().deleteController = [] { QLAppController::deleteInstance(); };
    }

    ~SearchWindowFixture() override
    {
        window = nullptr;
        library = nullptr;
        QLMetrics::deleteInstance();
        TrellisContentHooks::get() = {};
        QLStartupHooks::get().deleteController = nullptr;
    }

    /** The window and the library; the library is current with every record listed. */
    QLAppController& open()
    {
        window = std::make_unique<TrellisContent>();
        window->setSize (1400, 900);
        auto& c = *QLAppController::getInstance();

        library = boost::make_shared<QLSQLiteController>();
        EXPECT_TRUE (library->createDatabase ("Effects", "Music and FX", false).wasOk());
        library->getDatabase()->beginTransaction();
        for (int i = 1; i <= 20; ++i)
        {
            const bool door = i <= 12;
            auto record = boost::make_shared<QLCFDictionary>();
            const auto name = juce::String (door ? "door_" : "rain_") + juce::String (i).paddedLeft ('0', 2) + ".wav";
            record->setString ("/sounds/" + name, "FilePath");
            record->setString (name, "Filename");
            record->setString ("/sounds", "Pathname");
            record->setString (door ? "Wooden slam" : "Storm on roof", "Description");
            record->setString (door ? "DOORS" : "WEATHER", "Category");
            record->setString (i % 2 == 0 ? "Lib A" : "Lib B", "Library");
            record->setString (door ? "1" : "2", "Channels");
            EXPECT_GT (library->addRecord (record, false, 0, false), 0);
        }
        library->getDatabase()->endTransaction();
        library->createSearchIndex ({ "Description" });
        library->whereAll();
        c.setCurrentDatabase (library);
        EXPECT_EQ (library->recordCount(), 20);
        return c;
    }

    AmalgamFilterHolder& row()  { return *window->getFilterHolder(); }
    SearchBox& box()            { return *window->getTopToolbar()->getSearchBox(); }

    /** The pills' filters as JSON, newest first. */
    juce::String pills()  { return juce::JSON::toString (row().getFilters(), true); }

    /** The search log rows: search text|total|locked, oldest first. */
    juce::StringArray searchLog()
    {
        juce::StringArray rows;
        if (auto* c = QLAppController::getInstanceWithoutCreating())
            EXPECT_TRUE (c->waitForSearchLog());
        QLSQLite store;
        if (store.open (support.child ("metrics.sqlite").getFullPathName(), false).isNotEmpty())
            return rows;
        if (auto statement = store.prepare ("SELECT text, total, locked FROM log_searches ORDER BY rowid"))
        {
            statement->execute();
            for (auto r = statement->fetchRow(); ! r.empty(); r = statement->fetchRow())
                rows.add (sqliteRowGetString (r, 0) + "|" + sqliteRowGetString (r, 1) + "|" + sqliteRowGetString (r, 2));
        }
        return rows;
    }

    static int countLines (const LogCapture& log, const juce::String& text)
    {
        int n = 0;
        for (auto& line : log.lines())
            if (line == text)
                ++n;
        return n;
    }

    TestPlayer player;
    std::unique_ptr<TrellisContent> window;
    boost::shared_ptr<QLSQLiteController> library;
};
}
