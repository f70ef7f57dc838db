#pragma once

#include "QLJuce.h"

#include <functional>

struct lua_State;
class DatabaseProvider;

/**
    The job that runs a user's metadata script over the rows selected in the results list,
    behind a progress window titled "Execute Script" (no cancel button). The job has a Lua state
    of its own whose search path starts with the support folder's "Scripts", then the built-in
    "QLScripts", so `require` finds a user script before a built-in one of the same name.
    runScript loads the script on the message thread; runThread then calls its hook
    `processMetadata` once per row on the job's thread and writes each table it answers back to
    the library, as one undoable "Scripted Metadata Change" unless the script sets `allowUndo`
    to false.

    Made by the application controller for one run and destroyed at the end of the same call;
    the provider and the undo manager (which may be null) must outlive it.
*/
class QLHQExecuteScript : public juce::ThreadWithProgressWindow
{
public:
    QLHQExecuteScript (DatabaseProvider* provider, const juce::SparseSet<int>& rows, juce::UndoManager* undoManager);
    ~QLHQExecuteScript() override;

    /** Requires the script by name in the job's state; false (after a "Script Error" box) when
        it does not load. Message thread. */
    bool runScript (const juce::String& scriptName);

    void run() override;

    lua_State* getLuaState() const noexcept  { return luaState; }

    /** Called on the job's thread with each progress value it sets (tests and benchmarks). */
    std::function<void (double)> onProgress;

    /** Installs the job state's module set, in its fixed order, ending with `ql`. Returns 1. */
    static int registerExecuteScriptModules (lua_State* L);
    /** The globals of that set, in order. */
    static juce::StringArray getModuleGlobals();

private:
    void postError (const juce::String& text);

    DatabaseProvider* provider;
    juce::SparseSet<int> rows;
    juce::UndoManager* undoManager;
    lua_State* luaState = nullptr;

    JUCE_DECLARE_NON_COPYABLE (QLHQExecuteScript)
};
