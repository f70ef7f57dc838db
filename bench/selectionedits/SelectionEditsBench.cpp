// Times the edits over the selection and the query export on a fresh library:
//  - assignMetadataToSelection of one value to 10,000 selected records (records per second and
//    the longest gap of a 5 ms message-thread timer while it runs), beside the same 10,000
//    ChangeMetadataActions performed directly through an undo manager;
//  - exportResults of 100,000 rows of 30 columns into a file, beside getExportLine alone for the
//    same rows written to a file.
// Runs the controller with a stand-in main content, so it needs a display (xvfb-run -a).
//
//   bench_selectionedits [records to edit] [rows to export]   (defaults 10000 100000)

#include "QLTestSupport.h"

#include "app/results/QLListboxModel.h"
#include "app/content/TrellisContent.h"
#include "app/preferences/QLApplication.h"
#include "controller/QLAppController.h"
#include "database/library/ChangeMetadataAction.h"
#include "database/sqlite/QLSQLite.h"
#include "database/sqlite_controller/QLSQLiteController.h"
#include "foundation/values/QLCFDictionary.h"
#include "network/metrics/QLMetrics.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "platform/text/QLUTF8Text.h"
#include "scripting/mainstate/QLLua.h"
#include "scanning/gateway/QLAudioScanner.h"
#include "tags/filelookup/QLAutoLookup.h"
#include "transfer/derived/SplitSourceResampled.h"

#include <boost/make_shared.hpp>

#include <cstdio>

namespace
{
// Builds the Lua source that defines the "Bench" template. Its Field0 to Field27 and Description
// must match the keys makeLibrary writes and the columns main exports.
juce::String benchTemplate()
{
    juce::String lua = "databaseOptions = { templates = { [\"Bench\"] = {} } }\n"
                       "function databaseOptions:buildTable (name)\n";
    for (int i = 0; i < 28; ++i)
        lua << "  createField (\"Field" << i << "\")\n";
    // Closes the buildTable body that the loop left open, after 28 + 1 = 29 createField calls. The
    // remaining functions are stubs that add nothing.
    lua << "  createField (\"Description\")\nend\n"
           "function databaseOptions:getIndexes (name) return {} end\n"
           "function databaseOptions:buildNormaledTables (name) end\n"
           "function databaseOptions:buildIXMLFields () end\n"
           "package.preload.fields = function () return {} end\n";
    return lua;
}

struct SilentLogger : public juce::Logger
{
    void logMessage (const juce::String&) override {}
};

// Gives the controller a real table to select in, while its empty refreshResults keeps redrawing
// by that route out of the measured times.
class BenchContent : public TrellisContent
{
public:
    BenchContent() : TrellisContent (StandIn {})
    {
        table.getHeader().addColumn ("Filename", 1, 100);
        // Without this, selectRangeOfRows would leave just the last row of the range selected, and
        // the edit would not cover editCount records.
        table.setMultipleSelectionEnabled (true);
        addAndMakeVisible (table);
        setSize (400, 300);
        // Follows setSize, since the local bounds are empty until the component has a size.
        table.setBounds (getLocalBounds());
    }

    juce::TableListBox* getResultsTable() override  { return &table; }
    void refreshResults() override {}

    juce::TableListBox table;
};

/** The longest gap between callbacks of a 5 ms timer on the message thread. */
struct StallWatch : public juce::Timer
{
    void timerCallback() override
    {
        const auto now = juce::Time::getMillisecondCounterHiRes();
        // The first callback has no predecessor, so it just sets last. Callbacks at 100, 105 and
        // 165 ms give gaps of 5 and 60, and longest ends at 60.
        if (last > 0.0)
            longest = juce::jmax (longest, now - last);
        last = now;
    }
    double last = 0.0, longest = 0.0;
};

double secondsSince (juce::int64 start)
{
    return juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start);
}

// Creates a library from the "Bench" template and fills it with numbered records, so two calls
// with the same count give equal contents. Returns an empty pointer if the database can't be
// created.
boost::shared_ptr<QLSQLiteController> makeLibrary (const juce::String& name, int records)
{
    auto library = boost::make_shared<QLSQLiteController>();
    if (library->createDatabase (name, "Bench", false).failed())
        return {};

    // One transaction spans all the inserts, because SQLite otherwise commits each statement by
    // itself, which would dominate the set-up time.
    library->getDatabase()->beginTransaction();
    for (int i = 0; i < records; ++i)
    {
        auto record = boost::make_shared<QLCFDictionary>();
        record->setString ("/bench/sound" + juce::String (i) + ".wav", "FilePath");
        record->setString ("sound" + juce::String (i) + ".wav", "Filename");
        record->setString ("Description of sound " + juce::String (i), "Description");
        // Each value has a tab inside it: field 3 of record 7 holds "value 3", a tab, then "of 7".
        for (int f = 0; f < 28; ++f)
            record->setString ("value " + juce::String (f) + "\tof " + juce::String (i), "Field" + juce::String (f));
        library->addRecord (record, false, 0, false);
    }
    library->getDatabase()->endTransaction();
    // Comes after the last insert, as main then reads the rows by index from 0 to records - 1.
    library->whereAll();
    return library;
}
}

int main (int argc, char** argv)
{
    // Declared first so that it is destroyed last, after the components and timers below that rely
    // on JUCE being initialised.
    juce::ScopedJuceInitialiser_GUI gui;
    // What the program's start-up hands to the lower libraries' hooks.
    QLAudioScanner::install();
    installReadChainStages();
    QLAutoLookup::install();
    qltest::prepareXServer();
    const int editCount = argc > 1 ? QLUTF8Text::toString (argv[1]).getIntValue() : 10000;
    const int exportCount = argc > 2 ? QLUTF8Text::toString (argv[2]).getIntValue() : 100000;

    qltest::TempFolder support;
    // Both overrides are set before the application instance is created, so that the run keeps its
    // files in the temporary folder.
    QLApplication::setSupportFolderOverride (support.get());
    QLMetrics::setStoreFileOverride (support.child ("metrics.sqlite"));
    auto app = QLApplication::getInstance();
    // Must run before makeLibrary, which asks for the "Bench" template by name.
    QLLua::getInstance()->runString (benchTemplate().toRawUTF8());

    SilentLogger silent;
    // JUCE keeps a plain pointer and does not own the logger, so it is reset at the end while
    // silent still exists.
    juce::Logger::setCurrentLogger (&silent);
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter scopedAlerts (alerts);

    BenchContent content;
    auto* controller = QLAppController::getInstance();
    controller->initialise();
    controller->setContent (&content);

    //==========================================================================
    {
        auto library = makeLibrary ("EditBench", editCount);
        // A second library with the same records, so that the direct actions start from unedited
        // values just as the selection edit does.
        auto baseline = makeLibrary ("EditBaseline", editCount);
        controller->setCurrentDatabase (library);
        // The list box limits a selection to the row count it last read, so the count is updated
        // before the range is selected. The range includes its last row, hence editCount - 1.
        content.table.updateContent();
        content.table.selectRangeOfRows (0, editCount - 1);

        StallWatch watch;
        watch.startTimer (5);
        auto start = juce::Time::getHighResolutionTicks();
        controller->assignMetadataToSelection ("Description", "Assigned in one go");
        const double assignSeconds = secondsSince (start);
        watch.stopTimer();

        // Declared after baseline and therefore destroyed before it: the actions it owns were
        // given a raw pointer to that library.
        juce::UndoManager undo;
        undo.beginNewTransaction ("Direct");
        start = juce::Time::getHighResolutionTicks();
        for (int i = 0; i < editCount; ++i)
        {
            const int recID = baseline->recIDAtIndex (i);
            auto changes = boost::make_shared<QLCFDictionary>();
            changes->setString ("Assigned in one go", "Description");
            // Read before the action is performed, so that the undo values come from the old
            // metadata. This look-up counts towards the direct time.
            auto current = baseline->getMetadataForRecID (recID, true, true);
            undo.perform (new ChangeMetadataAction (recID, makeUndoValues (current, changes), changes, baseline.get()));
        }
        const double directSeconds = secondsSince (start);

        // A ratio above 1 means the selection edit was slower: 0.5 s against 0.25 s for 10,000
        // records prints 20000 and 40000 records/s and a ratio of 2.00.
        std::printf ("assign %d records: %.0f records/s (%.3f s); direct ChangeMetadataAction: %.0f records/s (%.3f s); "
                     "ratio %.2f; longest message-loop stall %.0f ms\n",
                     editCount, editCount / assignSeconds, assignSeconds, editCount / directSeconds, directSeconds,
                     assignSeconds / directSeconds, watch.longest);
        controller->setCurrentDatabase (nullptr);
    }

    //==========================================================================
    {
        auto library = makeLibrary ("ExportBench", exportCount);
        controller->setCurrentDatabase (library);
        content.table.updateContent();
        // The table is shared with the edit part, which selected rows in it; the export is meant
        // to cover the whole query.
        content.table.deselectAllRows();

        juce::StringArray columns;
        columns.add ("Filename");
        columns.add ("Description");
        for (int f = 0; f < 28; ++f)
            columns.add ("Field" + juce::String (f));

        QLRecordingChooserPresenter chooser;
        QLScopedChooserPresenter scopedChooser (chooser);
        // The answer is set before the export starts, so the file choice needs no user. The same
        // path is used below to read the file's size.
        chooser.setAnswer ({ support.child ("export.txt") });

        auto start = juce::Time::getHighResolutionTicks();
        // Passes a copy, so the column list used afterwards for the baseline and the printed count
        // stays as built here.
        controller->exportResults (std::make_shared<juce::StringArray> (columns));
        const double exportSeconds = secondsSince (start);

        juce::StringArray withRecID ("RecID");
        withRecID.addArray (columns);
        start = juce::Time::getHighResolutionTicks();
        {
            // The inner scope destroys the stream, which flushes its buffer, before the elapsed
            // time is taken.
            juce::FileOutputStream out (support.child ("lines.txt"));
            for (int i = 0; i < exportCount; ++i)
                out.writeText ("\n" + library->getExportLine (i, withRecID, true, false), false, false, nullptr);
        }
        const double linesSeconds = secondsSince (start);

        // The added 1 is RecID, which withRecID puts in front of the 30 columns, so 31 is printed.
        std::printf ("export %d rows x %d columns: %.3f s; getExportLine alone: %.3f s; ratio %.2f; file %lld bytes\n",
                     exportCount, columns.size() + 1, exportSeconds, linesSeconds, exportSeconds / linesSeconds,
                     (long long) support.child ("export.txt").getSize());
        controller->setCurrentDatabase (nullptr);
    }

    // The controller goes first, while the content and alert presenter it worked with are still
    // alive; the logger and application reference are released after it.
    QLAppController::deleteInstance();
    juce::Logger::setCurrentLogger (nullptr);
    app = nullptr;
    return 0;
}
