// Times the results list's setField over a selection on a fresh library: one field assigned to
// 10,000 selected rows (records per second, with the "Changing Metadata" window up and the
// message loop run in 20 ms steps), beside a LuaWorkQueue's processRecord with the same
// assignment over the same records alone, in the same run; and the longest gap between two
// passes of the message loop while setField runs (a 1 ms timer's callbacks). Needs a display
// (xvfb-run -a).
//
//   bench_resultsedit [records]      (default 10000)

#include "QLTestSupport.h"
#include "BenchSupport.h"

#include "app/results/QLListboxModel.h"
#include "app/preferences/QLApplication.h"
#include "database/sqlite/QLSQLite.h"
#include "database/sqlite_controller/QLSQLiteController.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/text/QLUTF8Text.h"
#include "scripting/host/LuaWorkQueue.h"
#include "scripting/mainstate/QLLua.h"

#include <boost/make_shared.hpp>

#include <cstdio>
#include <vector>

namespace
{
const char* const benchTemplate = R"LUA(
databaseOptions = { templates = { Bench = {} } }
function databaseOptions:buildTable (name)
    for i = 1, 12 do createField ("Field" .. i) end
    createField ("Description") createField ("Notes") createField ("Category")
end
function databaseOptions:getIndexes (name) return { "Description" } end
function databaseOptions:buildNormaledTables (name) createNormaledField ("Category", 64) end
function databaseOptions:buildIXMLFields () end
package.preload.fields = function () return {} end
)LUA";

double seconds (juce::int64 ticks)
{
    return juce::Time::highResolutionTicksToSeconds (ticks);
}

/** Records the longest time between two of its callbacks. */
struct LoopGapTimer : public juce::Timer
{
    juce::int64 last = 0, longest = 0;
    void timerCallback() override
    {
        const auto now = juce::Time::getHighResolutionTicks();
        if (last != 0)
            longest = juce::jmax (longest, now - last);
        last = now;
    }
};
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    qltest::prepareXServer();
    const int count = argc > 1 ? juce::jmax (1, QLUTF8Text::toString (argv[1]).getIntValue()) : 10000;

    const auto support = qlbench::runFolder ("qlbench");
    support.createDirectory();
    QLApplication::setSupportFolderOverride (support);
    auto app = QLApplication::getInstance();
    app->setLanguage ("en");
    if (QLLua::getInstance()->runString (benchTemplate) != 0)
        return 1;

    int result = 0;
    {
        QLSQLiteController library;
        if (library.createDatabase ("Bench", "Bench", false).failed())
            return 1;

        std::vector<int> ids;
        library.getDatabase()->execute ("BEGIN");
        for (int i = 0; i < count; ++i)
        {
            auto r = boost::make_shared<QLCFDictionary>();
            r->setString ("/Bench/sound" + juce::String (i) + ".wav", "FilePath");
            r->setString ("sound number " + juce::String (i), "Description");
            for (int f = 1; f <= 12; ++f)
                r->setString ("value " + juce::String (f) + " of " + juce::String (i), "Field" + juce::String (f));
            ids.push_back (library.addRecord (r, true, 0, false));
        }
        library.getDatabase()->execute ("COMMIT");
        library.whereAll();

        juce::TableListBox table ("mainListbox", nullptr);
        table.setMultipleSelectionEnabled (true);
        table.setBounds (0, 0, 800, 600);
        QLListboxModel model (&table, nullptr);
        model.setDataProvider (&library);
        table.getHeader().addColumn ("Notes", 1, 200);
        model.rebuildColumnMap (table.getHeader());
        table.updateContent();
        table.selectRangeOfRows (0, count - 1, true);

        // The queue alone: an assignment over the same records, with a fresh undo manager as the
        // model's. Run before and after the model's run, so that both see a warm library.
        auto queueAlone = [&] (const juce::String& text)
        {
            juce::UndoManager undo (100000, 30);
            juce::StringPairArray pairs;
            pairs.set ("Notes", text);
            const auto start = juce::Time::getHighResolutionTicks();
            {
                LuaWorkQueue queue (&library, {});
                queue.runScript (QLListboxModel::buildAssignmentScript (pairs, true));
                for (auto id : ids)
                    queue.processRecord (id, &undo);
                queue.finish();
                while (! queue.isFinished())
                    juce::Thread::sleep (1);
            }
            return seconds (juce::Time::getHighResolutionTicks() - start);
        };

        const double queueBefore = queueAlone ("warming up");

        // The model's run: the window, the private queue, the message loop in 20 ms steps.
        LoopGapTimer gaps;
        gaps.startTimer (1);
        const auto modelStart = juce::Time::getHighResolutionTicks();
        model.setField ("Notes", "edited by the bench");
        const double modelTime = seconds (juce::Time::getHighResolutionTicks() - modelStart);
        gaps.stopTimer();

        if (library.getFieldForRecID (ids.back(), "Notes") != "edited by the bench")
            result = 1;

        const double queueTime = 0.5 * (queueBefore + queueAlone ("edited again"));

        std::printf ("records: %d\n", count);
        std::printf ("setField over the selection: %8.0f records/s (%.2f s)\n", count / modelTime, modelTime);
        std::printf ("queue processRecord alone:   %8.0f records/s (%.2f s, mean of a run before and after)\n", count / queueTime, queueTime);
        std::printf ("setField / queue time:       %8.2f\n", modelTime / queueTime);
        std::printf ("longest message-loop gap:    %8.1f ms\n", 1000.0 * seconds (gaps.longest));
    }

    app = nullptr;
    support.deleteRecursively();
    return result;
}
