// Times opening a library through the application controller (QLAppController::openDatabase:
// closing, selection, field list, access bookkeeping, "dbChanged" and the whole-library listing)
// beside the least that any opening must do on the same file: the whole-library listing
// (whereAll) plus the facet panel's browse table (buildBrowseTable) of the library's facet
// fields on an already selected controller. Each is timed three times; the first run and the
// best of three are printed, and the ratio of the bests.
//
//   bench_opening [records]      (default 1000000; the library is built once and kept in the
//                                 build folder, rebuilt when its record count differs)

#include "app/services/QLApplication.h"
#include "controller/QLAppController.h"
#include "database/sqlite/QLSQLite.h"
#include "database/sqlite_controller/QLSQLiteController.h"

#include <cstdio>
#include <functional>

namespace
{
const char* const benchWords[] = { "rain", "heavy", "thunder", "storm", "wind", "door", "wood", "metal", "slam", "creak",
                                   "car", "engine", "dog", "bark", "bird", "forest", "city", "traffic", "crowd", "water",
                                   "fire", "glass", "impact", "whoosh", "machine", "alarm", "phone", "paper", "night", "room" };

juce::uint32 benchRandom (juce::uint32& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

// The same layout as the search bench's library: metadata with Library and Category facets.
bool buildLibrary (const juce::File& file, int count)
{
    file.deleteFile();
    QLSQLite db;

    if (db.open (file.getFullPathName(), false).isNotEmpty())
        return false;

    for (auto* sql : {
             "CREATE TABLE Vorlanmetadata (recid INTEGER PRIMARY KEY, Filename TEXT, Description TEXT, Category TEXT, "
             "Library TEXT, _LibraryLink INTEGER, _CategoryLink INTEGER, _PictureLink INTEGER)",
             "CREATE TABLE Vorlanrdb_Library (recid INTEGER PRIMARY KEY, Library TEXT UNIQUE, weighting INTEGER)",
             "CREATE TABLE Vorlanrdb_Category (recid INTEGER PRIMARY KEY, Category TEXT UNIQUE, weighting INTEGER)",
             "CREATE INDEX libraryLinkIndex ON Vorlanmetadata (_LibraryLink)",
             "CREATE INDEX categoryLinkIndex ON Vorlanmetadata (_CategoryLink)",
             "CREATE TABLE artwork (recid INTEGER PRIMARY KEY, hash TEXT, picture BLOB)" })
        if (db.execute (sql) != 0)
            return false;

    db.execute ("BEGIN");

    for (int i = 1; i <= 20; ++i)
    {
        db.execute ("INSERT INTO Vorlanrdb_Library (recid, Library, weighting) VALUES (" + juce::String (i) + ", 'Library "
                    + juce::String (i) + "', 0)");
        db.execute ("INSERT INTO Vorlanrdb_Category (recid, Category, weighting) VALUES (" + juce::String (i) + ", 'CATEGORY "
                    + juce::String (i) + "', 0)");
    }

    auto insert = db.prepare ("INSERT INTO Vorlanmetadata (recid, Filename, Description, Category, Library, _LibraryLink, "
                              "_CategoryLink) VALUES (?,?,?,?,?,?,?)");
    juce::uint32 state = 12345;
    constexpr int wordCount = (int) (sizeof (benchWords) / sizeof (benchWords[0]));

    for (int i = 1; i <= count; ++i)
    {
        juce::StringArray description;

        for (int w = 0; w < 6; ++w)
            description.add (benchWords[benchRandom (state) % wordCount]);

        const int library = 1 + (int) (benchRandom (state) % 20);
        const int category = 1 + (int) (benchRandom (state) % 20);
        insert->bindInt (1, i);
        insert->bindString (2, "sound" + juce::String (i) + ".wav");
        insert->bindString (3, description.joinIntoString (" "));
        insert->bindString (4, "CATEGORY " + juce::String (category));
        insert->bindString (5, "Library " + juce::String (library));
        insert->bindInt (6, library);
        insert->bindInt (7, category);
        insert->run();
    }

    db.execute ("COMMIT");
    return true;
}

double benchSecondsSince (juce::int64 start)
{
    return juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start);
}

double timeBest (const std::function<void()>& run, double& first)
{
    double best = 1.0e9;

    for (int i = 0; i < 3; ++i)
    {
        const auto start = juce::Time::getHighResolutionTicks();
        run();
        const auto seconds = benchSecondsSince (start);
        best = juce::jmin (best, seconds);

        if (i == 0)
            first = seconds;
    }

    return best;
}
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const int count = argc > 1 ? juce::jmax (1, juce::String (argv[1]).getIntValue()) : 1000000;

    // The support folder is kept beside the program between runs, as the library takes long to make.
    const auto support = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("bench_opening_support");
    const auto file = support.getChildFile ("Databases/Bench.sqlite");
    const auto stamp = file.withFileExtension (".count");
    support.getChildFile ("Databases").createDirectory();

    if (! file.existsAsFile() || stamp.loadFileAsString().getIntValue() != count)
    {
        std::printf ("building a library of %d records in %s ...\n", count, file.getFullPathName().toRawUTF8());

        if (! buildLibrary (file, count))
            return 1;

        stamp.replaceWithText (juce::String (count));
    }

    QLApplication::setSupportFolderOverride (support);
    auto app = QLApplication::getInstance();

    // The baseline: the listing and the browse table on a library already selected.
    double baselineFirst = 0, openFirst = 0;
    size_t listed = 0;
    double baseline = 0, listingFirst = 0, listing = 0;
    {
        QLSQLiteController controller;

        if (controller.selectDatabase ("Bench").failed())
        {
            std::printf ("the library does not open\n");
            return 1;
        }

        const auto facets = controller.getFacetTableNames();
        const juce::StringArray fields = facets != nullptr ? *facets : juce::StringArray();
        baseline = timeBest ([&]
        {
            controller.whereAll();
            controller.buildBrowseTable (false, fields);
            listed = controller.getResults() != nullptr ? controller.getResults()->size() : 0;
        }, baselineFirst);
        listing = timeBest ([&] { controller.whereAll(); }, listingFirst);
        std::printf ("facet fields: %s; records listed: %zu\n", fields.joinIntoString (",").toRawUTF8(), listed);
    }

    auto* appController = QLAppController::getInstance();
    bool opened = true;
    const auto opening = timeBest ([&] { opened = appController->openDatabase ("Bench", QLAppController::SQLiteDatabase) && opened; },
                                   openFirst);

    std::printf ("whereAll + buildBrowseTable:     first %.3f s, best %.3f s\n", baselineFirst, baseline);
    std::printf ("whereAll alone:                  first %.3f s, best %.3f s\n", listingFirst, listing);
    std::printf ("openDatabase (to the listing):   first %.3f s, best %.3f s  (%.2fx the baseline, %.2fx whereAll)%s\n", openFirst,
                 opening, opening / baseline, opening / listing, opened ? "" : "  FAILED");

    appController->closeDatabase();
    QLAppController::deleteInstance();
    app = nullptr;
    return opened ? 0 : 1;
}
