// Times the filter browser over a browse database of a large library, each step beside the same
// SQL run directly on the same database: setDatabase with its cascade (column 0 filled, then
// every later column for "ALL"), the cascade after two values are chosen in column 0, and a
// click's search up to recordsSelected (with the size of the id text). Then the poster grid's
// layoutTiles per scroll step over 1,000 and over 100,000 posters, which should cost the same.
// Each case runs three times; the best is printed.
//
//   bench_filterbrowser [records]   (default 500000; the library is built once and kept in the
//                                    build folder, rebuilt when its record count differs)

#include "database/library/QLLibrarySummaries.h"
#include "database/sqlite/QLSQLite.h"
#include "platform/text/QLUTF8Text.h"
#include "widgets/components/browsing/QLFilterBrowser.h"
#include "widgets/posters/QLPosterViewComponent.h"
#include "widgets/posters/QLPosterViewComponentViewport.h"

#include <cstdio>
#include <functional>

namespace
{
constexpr int fbValuesPerField = 200;
const char* const fbFields[] = { "Library", "Category", "Manufacturer" };

juce::uint32 fbRandom (juce::uint32& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

bool fbBuildLibrary (const juce::File& file, int count)
{
    file.deleteFile();
    QLSQLite db;
    if (db.open (file.getFullPathName(), false).isNotEmpty())
        return false;

    if (db.execute ("CREATE TABLE Benchmetadata (RecID INTEGER PRIMARY KEY, Filename TEXT, _LibraryLink INTEGER, "
                    "_CategoryLink INTEGER, _ManufacturerLink INTEGER)") != 0)
        return false;

    db.execute ("BEGIN");
    for (auto* field : fbFields)
    {
        const juce::String f (field);
        db.execute ("CREATE TABLE Benchrdb_" + f + " (RecID INTEGER PRIMARY KEY, " + f + " TEXT UNIQUE, weighting INTEGER)");
        for (int i = 0; i < fbValuesPerField; ++i)
            db.execute ("INSERT INTO Benchrdb_" + f + " VALUES (" + juce::String (i + 1) + ", '" + f + " " + juce::String (i) + "', 0)");
    }

    auto insert = db.prepare ("INSERT INTO Benchmetadata VALUES (?1, ?2, ?3, ?4, ?5)");
    juce::uint32 state = 4711;
    for (int i = 1; i <= count && insert != nullptr; ++i)
    {
        insert->bindInt (1, i);
        insert->bindString (2, "take" + juce::String (i) + ".wav");
        for (int f = 0; f < 3; ++f)
            insert->bindInt (3 + f, (int) (fbRandom (state) % fbValuesPerField) + 1);
        insert->run();
    }
    db.execute ("END");
    return true;
}

double fbBestOfThree (const std::function<void()>& work)
{
    double best = 1.0e9;
    for (int run = 0; run < 3; ++run)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        work();
        best = juce::jmin (best, (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0);
    }
    return best;
}

// Runs a statement to its end, as the browser does, keeping the first column's text size.
size_t fbRawQuery (QLSQLite& db, const juce::String& sql)
{
    size_t size = 0;
    auto statement = db.prepare (sql);
    if (statement != nullptr && statement->execute().isEmpty())
        for (auto row = statement->fetchRow(); ! row.empty(); row = statement->fetchRow())
            size += (size_t) sqliteRowGetString (row, 1 < (int) row.size() ? 1 : 0).length();
    return size;
}

void fbPrint (const char* what, double browser, double raw, const juce::String& extra = {})
{
    std::printf ("%-34s %10.4f %10.4f %8.2f  %s\n", what, browser, raw, raw > 0.0 ? browser / raw : 0.0, extra.toRawUTF8());
}

class FbPosterModel : public ImageViewModel
{
public:
    int items = 0;
    int getNumItems() override   { return items; }
    int getItemWidth() override  { return 100; }
    int getItemHeight() override { return 100; }
    juce::Component* refreshComponentForItem (int index, bool, juce::Component* existing) override
    {
        auto* c = existing != nullptr ? existing : new juce::Component();
        c->getProperties().set ("index", index);
        return c;
    }
};

double fbScrollStep (int items)
{
    FbPosterModel model;
    model.items = items;
    QLPosterViewComponent grid (&model);
    grid.setVisible (true);
    grid.setSize (1040, 800);
    grid.updateLayout();
    auto& viewport = grid.getViewport();
    const int steps = 200;

    return fbBestOfThree ([&]
    {
        for (int s = 0; s < steps; ++s)
            viewport.setViewPosition (0, (s % 8) * 105);   // the same 8 rows either way
    }) / steps;
}
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const int count = argc > 1 ? juce::jmax (1000, QLUTF8Text::toString (argv[1]).getIntValue()) : 500000;

    const auto file = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                          .getSiblingFile ("bench_filterbrowser_library_" + juce::String (count) + ".sqlite");
    const auto stamp = file.withFileExtension (".count");
    if (! file.existsAsFile() || stamp.loadFileAsString().getIntValue() != count)
    {
        std::printf ("building a library of %d records in %s ...\n", count, file.getFullPathName().toRawUTF8());
        if (! fbBuildLibrary (file, count))
            return 1;
        stamp.replaceWithText (juce::String (count));
    }

    QLSQLite library;
    if (library.open (file.getFullPathName(), false).isNotEmpty())
        return 1;

    const auto buildStart = juce::Time::getMillisecondCounterHiRes();
    auto browse = QLLibrarySummaries::buildBrowseTable (&library, "Bench", count, {}, { "Library", "Category", "Manufacturer" });
    const auto buildTime = (juce::Time::getMillisecondCounterHiRes() - buildStart) / 1000.0;
    if (browse == nullptr)
        return 1;
    std::printf ("browse database of %d records built in %.2f s\n\n", count, buildTime);
    std::printf ("%-34s %10s %10s %8s\n", "step", "browser s", "raw s", "ratio");

    QLFilterBrowser browser;
    browser.setSize (900, 200);
    juce::Logger::setCurrentLogger (nullptr);

    // setDatabase and its cascade: column 0, then columns 1 and 2 for "ALL".
    const auto setTime = fbBestOfThree ([&] { browser.setDatabase (browse, {}); });
    juce::String allClause0 = "select id from hash0 where anID > (0)";
    const auto allClause1 = "select id from hash1 where anID > (0) intersect " + allClause0;
    const auto setRaw = fbBestOfThree ([&]
    {
        fbRawQuery (*browse, "select id,`value`from browse0 order by value");
        fbRawQuery (*browse, "select id,`value` from browse1 where id in (select anID from hash1 where id in(" + allClause0 + ")) order by value");
        fbRawQuery (*browse, "select id,`value` from browse2 where id in (select anID from hash2 where id in(" + allClause1 + ")) order by value");
    });
    fbPrint ("setDatabase with cascade", setTime, setRaw);

    // Two values of column 0: column 1 for them, then column 2 for "ALL" beside them.
    auto* first = browser.getColumn (0);
    const auto a = first->getItemID (1), b = first->getItemID (2);
    const auto twoTime = fbBestOfThree ([&]
    {
        first->getListBox()->selectRow (1);
        first->getListBox()->selectRow (2, false, false);
    });
    const auto twoClause0 = "select id from hash0 where anID in (" + juce::String (a) + "," + juce::String (b) + ")";
    const auto twoClause1 = "select id from hash1 where anID > (0) intersect " + twoClause0;
    const auto twoRaw = fbBestOfThree ([&]
    {
        // Choosing the first value alone refills both columns, the second value again.
        const auto oneClause0 = "select id from hash0 where anID in (" + juce::String (a) + ")";
        fbRawQuery (*browse, "select id,`value` from browse1 where id in (select anID from hash1 where id in(" + oneClause0 + ")) order by value");
        fbRawQuery (*browse, "select id,`value` from browse2 where id in (select anID from hash2 where id in(select id from hash1 where anID > (0) intersect " + oneClause0 + ")) order by value");
        fbRawQuery (*browse, "select id,`value` from browse1 where id in (select anID from hash1 where id in(" + twoClause0 + ")) order by value");
        fbRawQuery (*browse, "select id,`value` from browse2 where id in (select anID from hash2 where id in(" + twoClause1 + ")) order by value");
    });
    fbPrint ("two values of column 0 (cascade)", twoTime, twoRaw);

    // A click in column 2 ("ALL" there and in column 1): the ids of the two libraries' records.
    size_t sent = 0;
    browser.recordsSelected.connect ([&sent] (std::shared_ptr<std::vector<juce::uint32>> ids) { sent = ids->size(); });
    const auto searchTime = fbBestOfThree ([&] { browser.searchColumn (2); });
    size_t textSize = 0;
    const auto clause2 = "select id from hash2 where anID > (0) intersect " + twoClause1;
    const auto searchRaw = fbBestOfThree ([&]
    {
        textSize = fbRawQuery (*browse, "select group_concat(ids) from browse where id in (" + clause2 + ") order by value0,value1,value2");
    });
    fbPrint ("searchColumn to recordsSelected", searchTime, searchRaw,
             juce::String ((int) sent) + " ids, " + juce::String ((int) textSize) + " characters");

    // The whole library ("ALL" everywhere).
    first->getListBox()->selectRow (0);
    const auto allTime = fbBestOfThree ([&] { browser.searchColumn (2); });
    const auto allRaw = fbBestOfThree ([&]
    {
        textSize = fbRawQuery (*browse, "select group_concat(ids) from browse where id in (select id from hash2 where anID > (0) intersect "
                                            + allClause1 + ") order by value0,value1,value2");
    });
    fbPrint ("searchColumn, ALL everywhere", allTime, allRaw,
             juce::String ((int) sent) + " ids, " + juce::String ((int) textSize) + " characters");

    std::printf ("\n%-34s %12s\n", "posters", "s per step");
    const auto small = fbScrollStep (1000), large = fbScrollStep (100000);
    std::printf ("%-34s %12.6f\n%-34s %12.6f   (ratio %.2f)\n", "layoutTiles, 1,000 posters", small,
                 "layoutTiles, 100,000 posters", large, large / small);
    return 0;
}
