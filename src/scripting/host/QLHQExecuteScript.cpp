#include "scripting/host/QLHQExecuteScript.h"

#include "database/controller/DatabaseProvider.h"

#include <lua.hpp>

QLHQExecuteScript::QLHQExecuteScript (DatabaseProvider* databaseProvider, const juce::SparseSet<int>& selectedRows,
                                      juce::UndoManager* undo)
    : juce::ThreadWithProgressWindow (TRANS ("Execute Script"), true, false, 10000),
      provider (databaseProvider), rows (selectedRows), undoManager (undo)
{
}

QLHQExecuteScript::~QLHQExecuteScript()
{
    stopThread (-1);
    if (luaState != nullptr)
        lua_close (luaState);
}

bool QLHQExecuteScript::runScript (const juce::String&) { return false; }
void QLHQExecuteScript::run() {}
int QLHQExecuteScript::registerExecuteScriptModules (lua_State*) { return 1; }
void QLHQExecuteScript::postError (const juce::String&) {}
