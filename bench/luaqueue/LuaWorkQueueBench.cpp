// Runs processRecord over every record of a new library with a hook that changes one field,
// beside the same reads and writes made directly through the provider in the same run, and
// prints records per second for both. A third pass repeats the queue's Lua work per record
// (read, hook, conversion) in a state of its own and times the full collection that the queue
// runs after each record, to give its share of the queue's time.
//
//   bench_lua_work_queue [records]      (default 100000)

#include "app/preferences/QLApplication.h"
#include "BenchSupport.h"
#include "database/sqlite/QLSQLite.h"
#include "database/sqlite_controller/QLSQLiteController.h"
#include "foundation/values/QLCFDictionary.h"
#include "foundation/values/QLCFLuaConversion.h"
#include "platform/text/QLUTF8Text.h"
#include "scripting/host/LuaScriptingInit.h"
#include "scripting/host/LuaWorkQueue.h"
#include "scripting/modules/LuaModules.h"
#include "scripting/mainstate/QLLua.h"

#include <boost/make_shared.hpp>
#include <lua.hpp>

#include <cstdio>
#include <vector>

namespace
{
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

const char* const hookScript =
    "function processMetadata (r) return true, { Notes = 'edited ' .. tostring (r.Description) } end";

double seconds (juce::int64 ticks)
{
    return juce::Time::highResolutionTicksToSeconds (ticks);
}

std::vector<int> fillLibrary (QLSQLiteController& controller, int count)
{
    std::vector<int> ids;
    ids.reserve ((size_t) count);
    controller.getDatabase()->execute ("BEGIN");

    for (int i = 0; i < count; ++i)
    {
        auto r = boost::make_shared<QLCFDictionary>();
        r->setString ("/Bench/Lib" + juce::String (i % 10) + "/sound" + juce::String (i) + ".wav", "FilePath");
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
    const int count = argc > 1 ? juce::jmax (1, QLUTF8Text::toString (argv[1]).getIntValue()) : 100000;

    const auto support = qlbench::runFolder ("qlbench");
    support.createDirectory();
    QLApplication::setSupportFolderOverride (support);
    auto app = QLApplication::getInstance();

    if (QLLua::getInstance()->runString (benchTemplate) != 0)
        return 1;

    int result = 0;
    {
        QLSQLiteController controller;
        if (controller.createDatabase ("Bench", "Bench", false).failed())
            return 1;

        const auto ids = fillLibrary (controller, count);

        // The queue: every record read, passed through the hook and written back.
        const auto queueStart = juce::Time::getHighResolutionTicks();
        {
            LuaWorkQueue queue (&controller, hookScript);
            for (auto id : ids)
                queue.processRecord (id, nullptr);
            queue.finish();
            while (! queue.isFinished())
                juce::Thread::sleep (5);
            if (queue.getProcessedCount() != count)
                result = 1;
        }
        const double queueTime = seconds (juce::Time::getHighResolutionTicks() - queueStart);

        // The same reads and writes straight through the provider.
        const auto directStart = juce::Time::getHighResolutionTicks();
        for (auto id : ids)
        {
            auto record = controller.getMetadataForRecID (id, true, true);
            auto change = boost::make_shared<QLCFDictionary>();
            change->setString ("edited " + record->getString ("Description"), "Notes");
            controller.updateRecord (id, change);
        }
        const double directTime = seconds (juce::Time::getHighResolutionTicks() - directStart);

        // The queue's Lua work per record in a state of its own, with the collection timed.
        lua_State* L = newLuaState (nullptr, registerLuaModules);
        luaL_dostring (L, hookScript);
        juce::int64 collectTicks = 0;
        const auto replicaStart = juce::Time::getHighResolutionTicks();
        for (auto id : ids)
        {
            auto record = controller.getMetadataForRecID (id, true, true);
            lua_getglobal (L, "processMetadata");
            record->pushToLua (L, false);
            lua_pcall (L, 1, 2, 0);
            if (lua_istable (L, -1))
                CFRelease (cfValueFromLua (L));
            lua_settop (L, 0);
            const auto before = juce::Time::getHighResolutionTicks();
            lua_gc (L, LUA_GCCOLLECT, 0);
            collectTicks += juce::Time::getHighResolutionTicks() - before;
        }
        const double replicaTime = seconds (juce::Time::getHighResolutionTicks() - replicaStart);
        lua_close (L);

        const double collectTime = seconds (collectTicks);
        std::printf ("records: %d\n", count);
        std::printf ("work queue processRecord: %8.0f records/s (%.2f s)\n", count / queueTime, queueTime);
        std::printf ("direct read and write:    %8.0f records/s (%.2f s)\n", count / directTime, directTime);
        std::printf ("queue / direct time:      %8.2f\n", queueTime / directTime);
        std::printf ("full collection per record: %.1f us, %.1f%% of the queue's time (%.1f%% of its Lua-side work)\n",
                     1.0e6 * collectTime / count, 100.0 * collectTime / queueTime, 100.0 * collectTime / replicaTime);
    }

    app = nullptr;
    support.deleteRecursively();
    return result;
}
