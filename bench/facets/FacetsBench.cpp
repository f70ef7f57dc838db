// Times what the facet panel does at every refresh of its open column, on the message thread:
// the controller's value list of a field under the linked request (getFacetValuesForSearch after
// the search-term expansion) plus the value tree the column builds from it, beside the raw SQL
// of the same statement on the same file. Two fields: "Library" with 10,000 distinct values (a
// flat, naturally sorted list) and "Pathname" with 100,000 (a folder tree split at "/"); each
// over the whole library and over the records one Category selects (about a twentieth). Each
// case runs three times (the controller's query and the raw one by turns); the best is printed
// with its ratio to the raw query's best, and for a flat list the part of the tree's time that
// its natural sort alone takes ("sort s").
//
//   bench_facets [records]     (default 1000000; the library is built once and kept in the
//                               build folder, rebuilt when its record count differs)

#include "app/preferences/QLApplication.h"
#include "BenchSupport.h"
#include "database/sqlite/QLSQLite.h"
#include "database/sqlite_controller/QLSQLiteController.h"
#include "foundation/text/QLNaturalSort.h"
#include "platform/text/QLUTF8Text.h"
#include "search/summary/QLSummaryTreeViewRootItem.h"

#include <boost/make_shared.hpp>

#include <cstdio>
#include <functional>

namespace
{
constexpr int libraryValues = 10000;
constexpr int pathValues = 100000;

const char* const categories[] = { "AMBIENCE", "WEATHER", "DOORS", "VEHICLES", "ANIMALS", "CROWDS", "FOLEY",
                                   "WATER", "FIRE", "EXPLOSIONS", "GLASS", "IMPACTS", "WHOOSHES", "MACHINES",
                                   "ELECTRICITY", "ALARMS", "TELEPHONES", "OFFICE", "AIRCRAFT", "TRAINS" };

juce::uint32 benchRandom (juce::uint32& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

// Folder i of the 100,000: /Volumes/Disk d/Library l/Folder f, so that the tree has depth and
// wide levels as real libraries do (10 disks, 100 libraries each, 100 folders each).
juce::String benchPath (int i)
{
    return "/Volumes/Disk " + juce::String (i / 10000) + "/Library " + juce::String ((i / 100) % 100) + "/Folder " + juce::String (i % 100);
}

bool buildLibrary (const juce::File& file, int count)
{
    file.deleteFile();
    QLSQLite db;

    if (db.open (file.getFullPathName(), false).isNotEmpty())
        return false;

    for (auto* sql : {
             "CREATE TABLE Vorlanmetadata (recid INTEGER PRIMARY KEY, Filename TEXT, Description TEXT, Category TEXT, "
             "Library TEXT, Pathname TEXT, _LibraryLink INTEGER, _PathnameLink INTEGER, _CategoryLink INTEGER)",
             "CREATE TABLE Vorlanrdb_Library (recid INTEGER PRIMARY KEY, Library TEXT UNIQUE, weighting INTEGER)",
             "CREATE TABLE Vorlanrdb_Pathname (recid INTEGER PRIMARY KEY, Pathname TEXT UNIQUE, weighting INTEGER)",
             "CREATE TABLE Vorlanrdb_Category (recid INTEGER PRIMARY KEY, Category TEXT UNIQUE, weighting INTEGER)",
             "CREATE INDEX libraryLinkIndex ON Vorlanmetadata (_LibraryLink)",
             "CREATE INDEX pathnameLinkIndex ON Vorlanmetadata (_PathnameLink)",
             "CREATE INDEX categoryLinkIndex ON Vorlanmetadata (_CategoryLink)" })
        if (db.execute (sql) != 0)
            return false;

    db.execute ("BEGIN");

    for (int i = 0; i < libraryValues; ++i)
        db.execute ("INSERT INTO Vorlanrdb_Library (recid, Library, weighting) VALUES (" + juce::String (i + 1) + ", 'Library "
                    + juce::String (i) + "', 0)");

    for (int i = 0; i < pathValues; ++i)
        db.execute ("INSERT INTO Vorlanrdb_Pathname (recid, Pathname, weighting) VALUES (" + juce::String (i + 1) + ", '"
                    + benchPath (i) + "', 0)");

    for (int i = 0; i < (int) (sizeof (categories) / sizeof (categories[0])); ++i)
        db.execute ("INSERT INTO Vorlanrdb_Category (recid, Category, weighting) VALUES (" + juce::String (i + 1) + ", '"
                    + juce::String (categories[i]) + "', 0)");

    auto insert = db.prepare ("INSERT INTO Vorlanmetadata (recid, Filename, Description, Category, Library, Pathname, "
                              "_LibraryLink, _PathnameLink, _CategoryLink) VALUES (?,?,?,?,?,?,?,?,?)");
    juce::uint32 state = 4711;

    for (int i = 1; i <= count; ++i)
    {
        const int library = (int) (benchRandom (state) % libraryValues);
        const int path = (int) (benchRandom (state) % pathValues);
        const int category = (int) (benchRandom (state) % 20);
        insert->bindInt (1, i);
        insert->bindString (2, "sound" + juce::String (i) + ".wav");
        insert->bindString (3, "sound " + juce::String (i));
        insert->bindString (4, categories[category]);
        insert->bindString (5, "Library " + juce::String (library));
        insert->bindString (6, benchPath (path));
        insert->bindInt (7, library + 1);
        insert->bindInt (8, path + 1);
        insert->bindInt (9, category + 1);
        insert->run();
    }

    db.execute ("COMMIT");
    return true;
}

double bestOf (int runs, const std::function<size_t()>& run, size_t& found)
{
    double best = 1.0e9;

    for (int i = 0; i < runs; ++i)
    {
        const auto start = juce::Time::getHighResolutionTicks();
        found = run();
        best = juce::jmin (best, juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start));
    }

    return best;
}

bool benchLibrary (int count)
{
    const auto file = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                          .getSiblingFile ("bench_facets_library_" + juce::String (count) + ".sqlite");
    const auto stamp = file.withFileExtension (".count");

    if (! file.existsAsFile() || stamp.loadFileAsString().getIntValue() != count)
    {
        std::printf ("building a library of %d records in %s ...\n", count, file.getFullPathName().toRawUTF8());
        if (! buildLibrary (file, count))
            return false;
        stamp.replaceWithText (juce::String (count));
    }

    // Read once first, so that the figures show SQLite's work and ours rather than the disk's.
    {
        juce::FileInputStream in (file);
        juce::HeapBlock<char> buffer (1 << 20);
        while (in.openedOk() && ! in.isExhausted())
            in.read (buffer.get(), 1 << 20);
    }

    QLSQLiteController controller;
    if (controller.openDatabaseFile (file).failed())
        return false;

    auto raw = [&controller] (const juce::String& sql, const juce::StringArray& binds)
    {
        size_t rows = 0;
        auto statement = controller.database->prepare (sql);
        for (int i = 0; statement != nullptr && i < binds.size(); ++i)
            statement->bindString (i + 1, binds[i]);
        if (statement != nullptr && statement->execute().isEmpty())
            for (auto row = statement->fetchRow(); ! row.empty(); row = statement->fetchRow())
                ++rows;
        return rows;
    };

    struct Case { const char* field; juce::juce_wchar separator; const char* request; };
    const Case cases[] = {
        { "Library",  0,   nullptr },
        { "Library",  0,   R"({"facets":[{"facet":"Category","value":"DOORS"}]})" },
        { "Pathname", '/', nullptr },
        { "Pathname", '/', R"({"facets":[{"facet":"Category","value":"DOORS"}]})" },
    };

    std::printf ("\n%-9s %-10s %8s %10s %10s %10s %10s %8s %8s %10s   (%d records)\n", "field", "records", "values", "query s",
                 "tree s", "total s", "raw s", "query/r", "total/r", "sort s", count);

    for (const auto& c : cases)
    {
        const auto request = c.request != nullptr ? juce::JSON::parse (c.request) : juce::var();

        // The statement the controller runs, for the raw baseline.
        juce::String facet, column, idSelect;
        juce::StringArray binds;
        controller.findValueField (c.field, facet, column);
        if (! request.isVoid())
            controller.buildSearchSQL (request, idSelect, binds);
        const auto sql = controller.valueListStatement (facet, column, idSelect);

        size_t values = 0, treeItems = 0, rawRows = 0;
        QLSQLiteController::SharedStrings list;

        // The controller's query and the raw statement take turns, so that both meet the same
        // conditions: for a while after opening, the library's whole-file check reads on a thread
        // of its own and takes the SQLite lock a step at a time.
        double queryTime = 1.0e9, rawTime = 1.0e9;
        for (int round = 0; round < 3; ++round)
        {
            queryTime = juce::jmin (queryTime, bestOf (1, [&]
            {
                list = controller.getFacetValuesForSearch (c.field, controller.getSearchTerms (request));
                return list != nullptr ? (size_t) list->size() : 0;
            }, values));
            rawTime = juce::jmin (rawTime, bestOf (1, [&] { return raw (sql, binds); }, rawRows));
        }

        // The column's part: a flat list is sorted naturally, a path list becomes a tree.
        const double treeTime = bestOf (3, [&]
        {
            auto copy = boost::make_shared<juce::StringArray> (*list);
            if (c.separator == 0)
                QLNaturalSort::sort (*copy);
            QLSummaryTreeViewRootItem root (copy, c.separator, false);
            return (size_t) root.getNumSubItems();
        }, treeItems);

        // How much of the tree's time is the natural sort of a flat list (the copy is shared).
        size_t sorted = 0;
        const double sortTime = c.separator != 0 ? 0.0 : bestOf (3, [&]
        {
            auto copy = boost::make_shared<juce::StringArray> (*list);
            QLNaturalSort::sort (*copy);
            return (size_t) copy->size();
        }, sorted);

        const double total = queryTime + treeTime;
        std::printf ("%-9s %-10s %8zu %10.3f %10.3f %10.3f %10.3f %8.2f %8.2f %10.3f\n", c.field, c.request != nullptr ? "DOORS" : "all",
                     values, queryTime, treeTime, total, rawTime, queryTime / rawTime, total / rawTime, sortTime);
        if (rawRows != values)
            std::printf ("  (raw rows %zu differ from the controller's %zu values)\n", rawRows, values);
    }

    return true;
}
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const int count = argc > 1 ? juce::jmax (1, QLUTF8Text::toString (argv[1]).getIntValue()) : 1000000;

    const auto support = qlbench::runFolder ("qlbench");
    support.createDirectory();
    QLApplication::setSupportFolderOverride (support);
    auto app = QLApplication::getInstance();

    const int outcome = benchLibrary (count) ? 0 : 1;

    app = nullptr;
    support.deleteRecursively();
    return outcome;
}
