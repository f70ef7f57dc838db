// Times opening a library through the application controller with a main content attached:
// QLAppController::openDatabase (closing, selection, field list, access bookkeeping, "dbChanged"
// and the whole-library listing) up to the moment the content's status line reads
// "Found:<all> in", with the facet panel showing, so that the opening also builds the panel's
// browse table. Beside it, in the same run, the least that any such opening must do on the
// same file: the whole-library listing (whereAll) plus the browse table (buildBrowseTable) of
// the very fields the opening chose, on an already selected controller. Each is timed three
// times; the first run and the best of three are printed, and the ratio of the bests.
//
//   bench_opening [records]      (default 1000000; the library is built once and kept in the
//                                 build folder, rebuilt when its record count differs)

#include "QLTestSupport.h"

#include "app/content/TrellisContent.h"
#include "app/preferences/QLApplication.h"
#include "controller/QLAppController.h"
#include "database/sqlite/QLSQLite.h"
#include "database/sqlite_controller/QLSQLiteController.h"
#include "network/metrics/QLMetrics.h"
#include "platform/text/QLUTF8Text.h"
#include "scripting/mainstate/QLLua.h"
#include "scanning/gateway/QLAudioScanner.h"
#include "tags/filelookup/QLAutoLookup.h"
#include "transfer/derived/SplitSourceResampled.h"

#include <cstdio>
#include <functional>

namespace
{
// The scratch databases the controller makes at its initialisation come from this template.
const char* const openingBenchTemplate = R"LUA(
databaseOptions = { templates = { ["Music and FX"] = {} } }
function databaseOptions:buildTable (name) createField ("Description") createField ("Category") createField ("Library") end
function databaseOptions:getIndexes (name) return {} end
function databaseOptions:buildNormaledTables (name) createNormaledField ("Library", 64) end
function databaseOptions:buildIXMLFields () end
package.preload.fields = function () return {} end
)LUA";

struct SilentOpeningLogger : public juce::Logger
{
    void logMessage (const juce::String&) override {}
};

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

/** The main content as the controller sees it: a results table, the facet panel showing, and
    the status line and browse tables it is given. */
class BenchContent : public TrellisContent
{
public:
    BenchContent() : TrellisContent (StandIn {})
    {
        table.getHeader().addColumn ("Filename", 1, 100);
        addAndMakeVisible (table);
        setSize (400, 300);
        table.setBounds (getLocalBounds());
    }

    juce::TableListBox* getResultsTable() override  { return &table; }
    void refreshResults() override {}
    bool isFilterBrowserShown() override  { return true; }
    void setResultStatusText (const juce::String& text) override  { status = text; }
    void setFilterBrowserData (boost::shared_ptr<QLSQLite> data, const juce::StringArray&) override
    {
        browseData = data;
        browseTables += data != nullptr ? 1 : 0;
    }

    juce::TableListBox table;
    juce::String status;
    boost::shared_ptr<QLSQLite> browseData;
    int browseTables = 0;
};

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
    // What the program's start-up hands to the lower libraries' hooks.
    QLAudioScanner::install();
    installReadChainStages();
    QLAutoLookup::install();
    const int count = argc > 1 ? juce::jmax (1, QLUTF8Text::toString (argv[1]).getIntValue()) : 1000000;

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

    qltest::prepareXServer();
    QLApplication::setSupportFolderOverride (support);
    QLMetrics::setStoreFileOverride (support.getChildFile ("metrics.sqlite"));
    auto app = QLApplication::getInstance();
    QLLua::getInstance()->runString (openingBenchTemplate);
    SilentOpeningLogger silent;
    juce::Logger::setCurrentLogger (&silent);

    // The controller with its content, as the main window has it; the first opening (not timed)
    // tells which facet fields the panel takes, which the baseline then builds.
    BenchContent content;
    auto* appController = QLAppController::getInstance();
    appController->initialise();
    appController->setContent (&content);

    const auto expected = "Found:" + juce::String (count) + " in";
    auto* messages = juce::MessageManager::getInstance();
    bool opened = true;
    int browseTablesPerOpening = 0;

    auto openToStatus = [&]
    {
        content.status.clear();
        const int tablesBefore = content.browseTables;
        opened = appController->openDatabase ("Bench", QLAppController::SQLiteDatabase) && opened;

        // The listing reaches the status line through the results-changed message.
        for (int waited = 0; content.status != expected && waited < 600000; ++waited)
            messages->runDispatchLoopUntil (1);

        opened = opened && content.status == expected;
        browseTablesPerOpening = content.browseTables - tablesBefore;
    };

    openToStatus();
    const auto fields = appController->getFilterBrowserColumns();

    double baselineFirst = 0, openFirst = 0, listingFirst = 0;
    size_t listed = 0;
    double baseline = 0, listing = 0;
    {
        QLSQLiteController controller;

        if (controller.selectDatabase ("Bench").failed())
        {
            std::printf ("the library does not open\n");
            return 1;
        }

        baseline = timeBest ([&]
        {
            controller.whereAll();
            controller.buildBrowseTable (false, fields);
            listed = controller.getResults() != nullptr ? controller.getResults()->size() : 0;
        }, baselineFirst);
        listing = timeBest ([&] { controller.whereAll(); }, listingFirst);
        std::printf ("browse fields: %s; records listed: %zu\n", fields.joinIntoString (",").toRawUTF8(), listed);
    }

    const auto opening = timeBest (openToStatus, openFirst);

    std::printf ("whereAll + buildBrowseTable:         first %.3f s, best %.3f s\n", baselineFirst, baseline);
    std::printf ("whereAll alone:                      first %.3f s, best %.3f s\n", listingFirst, listing);
    std::printf ("openDatabase (to \"%s\"): first %.3f s, best %.3f s  (%.2fx the baseline, %.2fx whereAll; "
                 "%d browse tables per opening)%s\n",
                 expected.toRawUTF8(), openFirst, opening, opening / baseline, opening / listing, browseTablesPerOpening,
                 opened ? "" : "  FAILED");

    appController->closeDatabase();
    QLAppController::deleteInstance();
    juce::Logger::setCurrentLogger (nullptr);
    app = nullptr;
    return opened ? 0 : 1;
}
