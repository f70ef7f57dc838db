// Workflow documents as the program reads them: a ".wkfl" file imported into the workflow lane
// (QLAutomatorDB::readWorkflowFile, then AutomatorHolder's loadWorkflow building each named action
// and handing it its saved settings), and a preset whose text stands in the store's
// workflows.sqlite (QLAutomatorDB::loadPreset), loaded into the lane and run by the runner's
// `runPreset`. The lane builds real panels for "fuzzaction", a small action module in the
// support folder with one widget of each kind the settings reach; any other name is a script
// that does not load. The first byte picks the import (bit 0 clear) or the preset.
#include "FuzzGui.h"

#include "app/preferences/QLApplication.h"
#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteStatement.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "scripting/editor/AutomatorHolder.h"
#include "scripting/host/LuaScriptingInit.h"
#include "scripting/workflow/QLAutomator.h"
#include "scripting/workflow/QLAutomatorDB.h"

#include <lua.hpp>

namespace
{
/** Answers every question with its first button and keeps nothing. */
struct SilentAlerts : QLAlertPresenter
{
    void show (const QLAlert&) override {}
    int ask (const QLAlert&) override  { return 0; }
};

const char* const workflowFuzzAction = R"LUA(
return function (settings, flag)
    if flag then return function (record) return record end end
    local b = qlbuilder ()
    local v = b:createView ('{"text": "fuzz"}')
    b:create ('edit', { id = 'text', text = '' })
    b:create ('edit', { id = 'typed', autocomplete = '1' })
    b:create ('combo', { id = 'mode', options = { 'slow', 'fast' } })
    b:create ('toggle', { id = 'flag', text = 'on' })
    b:create ('slider', { id = 'amount', val = 1 })
    b:register (v, function (s, f) return function (r) return r end end)
    return v
end
)LUA";

struct WorkflowFuzzWorld
{
    WorkflowFuzzWorld()
    {
        qlfuzz::startGui();
        QLAlertPresenter::install (&alerts);
        const auto support = qlfuzz::scratchFolder ("workflow").getChildFile ("support");
        support.getChildFile ("Workflows").createDirectory();
        support.getChildFile ("Workflows/fuzzaction.lua").replaceWithText (workflowFuzzAction);
        getLuaHelpersFolder().createDirectory();
        getLuaResourcesFolder().createDirectory();
        QLApplication::setSupportFolderOverride (support);
        app = QLApplication::getInstance();
        app->setLanguage ("en");

        lane = new AutomatorHolder();
        lane->setSize (400, 600);
        store.open (QLAutomatorDB::getStoreFile().getFullPathName(), false);
    }

    SilentAlerts alerts;
    QLApplication::Ptr app;
    AutomatorHolder* lane = nullptr;
    QLSQLite store;   // a second connection, through which the preset text is put into the file
};

WorkflowFuzzWorld* workflowFuzzWorld = nullptr;
}

// The GUI, the application and the lane start before the first input: that start takes seconds on a
// loaded machine, and charged to the first input of each process it made that input a time-out.
extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    qlfuzz::silenceLogging();
    workflowFuzzWorld = new WorkflowFuzzWorld();   // never destroyed, like the GUI environment it lives in
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    auto* world = workflowFuzzWorld;
    const qlfuzz::Split input (data, size);
    auto* lane = world->lane;

    if ((input.selector & 1) == 0)
    {
        const auto file = qlfuzz::scratchFile ("workflow", "import.wkfl", input.bytes, input.length);
        lane->importWorkflow (file);
        lane->finishLoading();   // a long workflow is otherwise built later, from the message loop
    }
    else
    {
        auto statement = world->store.prepare ("REPLACE INTO `presets` (`preset_name`,`data`,`date_modified`) VALUES ('fuzz',?,datetime('now'))");
        if (statement == nullptr)
            abort();
        statement->bindString (1, qlfuzz::text (input.bytes, input.length));
        statement->execute();

        lane->loadPreset ("fuzz");
        lane->finishLoading();

        lua_State* L = lane->getRunner()->getLuaState();
        lua_settop (L, 0);
        luaL_dostring (L, "runPreset ('fuzz', { Notes = 'n' })");
        lua_settop (L, 0);
    }

    QLAutomatorDB::workflowToText (lane->getWorkflow());
    lane->clearWorkflow();
    return 0;
}
