// Runs a workflow of three actions over every record of a new library (the runner's worker body,
// without its progress window), beside the same reads and writes made directly through the
// provider in the same run, and prints records per second for both, the share of the run spent
// in the full Lua collections (the runner's one before each record, and the action views' one
// after each process call), and the memory that the "Workflow Action" transaction holds. Then it
// runs the execute-script job's body over the first 10,000 rows and prints its rows per second.
//
//   bench_workflow [records]      (default 50000)

#include "QLTestSupport.h"
#include "BenchSupport.h"
#include "app/preferences/QLApplication.h"
#include "database/sqlite/QLSQLite.h"
#include "database/sqlite_controller/QLSQLiteController.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/text/QLUTF8Text.h"
#include "scripting/host/QLHQExecuteScript.h"
#include "scripting/mainstate/QLLua.h"
#include "scripting/ui/builder/ViewComponent.h"
#include "scripting/workflow/QLAutomator.h"

#include <boost/make_shared.hpp>
#include <lua.hpp>

#include <cstdio>
#include <malloc.h>
#include <memory>
#include <vector>

namespace
{
// Defines the template named Bench, which createDatabase asks for by name, so this has to run
// before the database is created. The fields made here include the ones that fillLibrary fills and
// the actions change.
const char* const benchTemplate = R"LUA(
databaseOptions = { templates = { Bench = {} } }
function databaseOptions:buildTable (name)
    for i = 1, 12 do createField ("Field" .. i) end
    createField ("Description") createField ("Notes") createField ("Library") createField ("Category")
end
function databaseOptions:getIndexes (name) return { "Description" } end
function databaseOptions:buildNormaledTables (name)
    createNormaledField ("Library", 64) createNormaledField ("Category", 64)
    createNormaledField ("Volume", 64) createNormaledField ("Pathname", 255)
end
)LUA";

// Wraps a Lua statement into a complete action file. The outer function builds an empty view and
// registers a factory for it; the function that the factory returns gets the record as r, runs the
// body and returns a table of the fields to change.
juce::String benchAction (const juce::String& body)
{
    return "return function()\n"
           "  local b = qlbuilder()\n"
           "  local v = b:createView('{}')\n"
           "  b:register(v, function(s, flag) return function(r) " + body + " end end)\n"
           "  return v\n"
           "end\n";
}

double seconds (juce::int64 ticks)
{
    return juce::Time::highResolutionTicksToSeconds (ticks);
}

/** The bytes of heap in use (the allocator keeps freed pages, so resident size would not fall). */
double heapBytes()
{
    // Returned as a double so that two readings can be subtracted in either order; the unsigned
    // count would wrap around when the later one is lower.
    return (double) mallinfo2().uordblks;
}

// Adds count records and returns their ids in the order of insertion. Libraries repeat after 10
// records and categories after 40: record 43 gets Library 3 and Category 3.
std::vector<int> fillLibrary (QLSQLiteController& controller, int count)
{
    std::vector<int> ids;
    ids.reserve ((size_t) count);
    // One transaction spans all the inserts. Outside a transaction SQLite commits each statement
    // by itself, which would make filling the library far slower.
    controller.getDatabase()->execute ("BEGIN");

    for (int i = 0; i < count; ++i)
    {
        auto r = boost::make_shared<QLCFDictionary>();
        // setString takes the value first and the field name second.
        r->setString ("/Bench/Lib" + juce::String (i % 10) + "/sound" + juce::String (i) + ".wav", "FilePath");
        r->setString ("sound" + juce::String (i) + ".wav", "Filename");
        r->setString ("sound number " + juce::String (i), "Description");
        r->setString ("Library " + juce::String (i % 10), "Library");
        r->setString ("Category " + juce::String (i % 40), "Category");
        for (int f = 1; f <= 12; ++f)
            r->setString ("value " + juce::String (f) + " of " + juce::String (i), "Field" + juce::String (f));
        ids.push_back (controller.addRecord (r, true, 0, false));
    }

    controller.getDatabase()->execute ("COMMIT");
    return ids;
}
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    qltest::prepareXServer();
    // Text that isn't a number reads as 0, and zero or less is raised to 1, because the figures
    // below divide by the number of records.
    const int count = argc > 1 ? juce::jmax (1, QLUTF8Text::toString (argv[1]).getIntValue()) : 50000;

    const auto support = qlbench::runFolder ("qlbench");
    support.getChildFile ("Workflows").createDirectory();
    support.getChildFile ("Scripts").createDirectory();
    // The override comes before the first getInstance, so that the application starts with this
    // run's folder.
    QLApplication::setSupportFolderOverride (support);
    auto app = QLApplication::getInstance();

    if (QLLua::getInstance()->runString (benchTemplate) != 0)
        return 1;

    // This action and the next change what they read: record 7 gets the note "edited sound number
    // 7" and the category "CATEGORY 7". The third returns the library name the record already has,
    // so it covers an action without a real change.
    support.getChildFile ("Workflows/notes.lua").replaceWithText (benchAction ("return {Notes = 'edited ' .. tostring(r.Description)}"));
    support.getChildFile ("Workflows/category.lua").replaceWithText (benchAction ("return {Category = string.upper(r.Category)}"));
    support.getChildFile ("Workflows/same.lua").replaceWithText (benchAction ("return {Library = r.Library}"));
    // The script for the job at the end: it returns true and a table with the one field to write.
    support.getChildFile ("Scripts/benchscript.lua").replaceWithText (
        "function processMetadata (r) return true, { Field1 = 'job ' .. tostring (r.Description) } end");

    int result = 0;
    {
        // The controller lives in this inner block, so it is destroyed before the application is
        // released and the folder deleted.
        QLSQLiteController controller;
        if (controller.createDatabase ("Bench", "Bench", false).failed())
            return 1;

        const auto ids = fillLibrary (controller, count);
        // Makes the new records the result list in the order of their ids. The row numbers
        // selected next refer to this list, and the end of their range is exclusive.
        controller.replaceResults (&ids, false);
        juce::SparseSet<int> rows;
        rows.addRange ({ 0, count });

        // The limit on stored units is as high as an int allows, so that the size of the run's
        // transaction is no reason to drop history.
        juce::UndoManager undo (0x7fffffff, 30);
        auto automator = std::make_unique<QLAutomator> (QLAutomatorDB::getInstance());
        std::vector<std::unique_ptr<ViewComponent>> views;
        juce::Array<ViewComponent*> actions;
        for (auto* name : { "notes", "category", "same" })
        {
            // The vector owns the views; the array beside it only lends their pointers to the
            // automator.
            views.emplace_back (automator->loadActionView (name));
            actions.add (views.back().get());
        }
        // An empty string means success; any other text ends the benchmark.
        if (automator->prepareActions (actions).isNotEmpty())
            return 1;

        automator->setRunTargets (&controller, rows, &undo);
        // Read after the views are loaded and prepared, so their memory doesn't count towards the
        // run.
        const double memoryBefore = heapBytes();
        const auto runStart = juce::Time::getHighResolutionTicks();
        automator->run();
        const double runTime = seconds (juce::Time::getHighResolutionTicks() - runStart);
        const double memoryAfter = heapBytes();
        // Has to be read before the history is cleared below.
        const int actionsHeld = undo.getNumActionsInCurrentTransaction();
        // The run must have been undoable under the expected name. If not, the figures are still
        // printed, but the exit code is 1.
        if (! automator->wasUndoEnabled() || undo.getUndoDescription() != "Workflow Action")
            result = 1;

        // The cost of one full collection of the runner's state as the run left it.
        lua_State* L = automator->getLuaState();
        // At most 5000 collections are averaged, so a large library doesn't prolong this step. It
        // needs the automator alive, since the Lua state comes from it.
        const int samples = juce::jmin (count, 5000);
        const auto gcStart = juce::Time::getHighResolutionTicks();
        for (int i = 0; i < samples; ++i)
            lua_gc (L, LUA_GCCOLLECT, 0);
        const double perCollection = seconds (juce::Time::getHighResolutionTicks() - gcStart) / samples;

        undo.clearUndoHistory();
        const double memoryCleared = heapBytes();

        // The same reads and writes straight through the provider.
        const auto directStart = juce::Time::getHighResolutionTicks();
        // Reads each record as the workflow left it and writes two fields in one update, with no
        // undo manager passed. Lower case turns "CATEGORY 7" into "category 7", so the category
        // really changes here too.
        for (auto id : ids)
        {
            auto record = controller.getMetadataForRecID (id, true, false);
            auto change = boost::make_shared<QLCFDictionary>();
            change->setString ("direct " + record->getString ("Description"), "Notes");
            change->setString (record->getString ("Category").toLowerCase(), "Category");
            controller.updateRecord (id, change);
        }
        const double directTime = seconds (juce::Time::getHighResolutionTicks() - directStart);

        // The views were loaded through the automator, so they go first.
        views.clear();
        automator.reset();

        // The execute-script job's body over 10,000 rows.
        const int jobRows = juce::jmin (count, 10000);
        // The first rows of the same result list; a library of fewer than 10,000 records is taken
        // whole.
        juce::SparseSet<int> jobSelection;
        jobSelection.addRange ({ 0, jobRows });
        double jobTime = 0;
        {
            // The job gets the same undo manager, whose history was cleared above. Loading the
            // script stays outside the timing.
            QLHQExecuteScript job (&controller, jobSelection, &undo);
            if (! job.runScript ("benchscript"))
                result = 1;
            const auto jobStart = juce::Time::getHighResolutionTicks();
            job.run();
            jobTime = seconds (juce::Time::getHighResolutionTicks() - jobStart);
        }

        const double runnerCollections = perCollection * count;
        // An estimate from the average above: one collection before the record and one for each
        // action. Three actions make four per record, so 50,000 records make 200,000 collections,
        // or 2 s at 10 us each.
        const double allCollections = perCollection * count * (1 + actions.size());
        std::printf ("records: %d, actions: %d\n", count, actions.size());
        std::printf ("workflow run (undoable):  %8.0f records/s (%.2f s)\n", count / runTime, runTime);
        std::printf ("direct read and write:    %8.0f records/s (%.2f s)\n", count / directTime, directTime);
        std::printf ("run / direct time:        %8.2f\n", runTime / directTime);
        std::printf ("full collection: %.1f us each; before each record %.1f%% of the run; "
                     "with the views' one per action call %.1f%%\n",
                     1.0e6 * perCollection, 100.0 * runnerCollections / runTime, 100.0 * allCollections / runTime);
        std::printf ("Workflow Action transaction: %d actions, heap +%.1f MB over the run, "
                     "%.1f MB freed when the history is cleared\n",
                     actionsHeld, (memoryAfter - memoryBefore) / 1048576.0, (memoryAfter - memoryCleared) / 1048576.0);
        std::printf ("execute-script job:       %8.0f rows/s over %d rows (%.2f s)\n", jobRows / jobTime, jobRows, jobTime);
    }

    // The application is released before its support folder is deleted.
    app = nullptr;
    support.deleteRecursively();
    return result;
}
