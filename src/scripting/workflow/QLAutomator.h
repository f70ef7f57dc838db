#pragma once

#include "QLJuce.h"
#include "scripting/workflow/QLAutomatorDB.h"

#include <boost/shared_ptr.hpp>

#include <atomic>

struct lua_State;
class DatabaseProvider;
class ViewComponent;

/**
    Runs workflows. Owns a Lua state in which the workflow editor's action scripts live: it loads
    an action module to build its panel (loadActionView), and runs the workflow over the selected
    records: prepareActions and prepareRun on the message thread, then runThread (the worker,
    behind the "Process Workflow" window with a "Cancel" button), then finishActions. Each record
    passes through the actions in order and what the chain changed is written through the
    results list's undo manager as one "Workflow Action" (up to 50,000 rows; above that without
    undo).

    Owned by the workflow editor for its lifetime; the action views are the editor's, and the
    editor deletes them before the runner (they hold references into its state). The state
    is used by the message thread and by the worker, never at once: the message thread waits in
    the progress window's modal loop while the worker runs.
*/
class QLAutomator : public juce::ThreadWithProgressWindow
{
public:
    static constexpr int maxUndoableRows = 50000;

    explicit QLAutomator (QLAutomatorDB::Ptr store);
    ~QLAutomator() override;

    /** The action module's panel, read from disk afresh; null when it does not load (a load
        error is shown as "Workflow Script Error") or builds no view (only logged). */
    ViewComponent* loadActionView (const juce::String& scriptName);

    /** The global `stringFields` the action panels offer. */
    void setStringFields (const juce::StringArray& fields);
    /** The global `presets` (nil for null). */
    void setPresetNames (boost::shared_ptr<juce::StringArray> names);

    /** Begins and prepares every action in order; the first failure's text, or empty. */
    juce::String prepareActions (const juce::Array<ViewComponent*>& actions);
    /** Takes the rows, undo manager and database for the run after checking the user's edit
        permission ("No Edit Permission." box and no rows when refused). */
    void prepareRun();
    /** Calls every action's end function (errors only logged). */
    void finishActions();

    /** A whole run of the actions, as the editor's Run asks for it (after it has saved the
        workflow to `lastworkflow`): prepareActions ("Workflow Error" with its text on a failure,
        and nothing more), prepareRun, the worker behind the progress window (kept on top), then
        finishActions. Returns when the run is over. Nothing happens without actions. */
    void runActions (const juce::Array<ViewComponent*>& actions);

    /** The worker's body. */
    void run() override;

    lua_State* getLuaState() const noexcept  { return luaState; }

    /** The globals the state's registrar installs, in their order. */
    static juce::StringArray getModuleGlobals();
    /** What `getScripts` lists: the "*.lua" files of the support folder's "Scripts" (a link
        followed), then of the built-in "QLScripts" while "showBuiltInScripts" is on; names
        beginning with "_" left out; each folder sorted by path without regard to case. */
    static juce::Array<juce::File> listScriptFiles();
    /** Opens an http:// or https:// address that parses through the launcher; false (nothing
        opened) for any other text. */
    static bool launchInBrowser (const juce::String& address);
    /** Whether the last run wrote with undo. */
    bool wasUndoEnabled() const noexcept  { return undoEnabled.load(); }
    /** What a run came to, as the user is told at its end: "Workflow finished: 3 records", or
        "Workflow stopped after 1 of 3 records" for a run cancelled or ended by a script error. */
    static juce::String describeRun (int recordsDone, int recordsTotal);

    /** The rows, undo manager and database prepareRun took (tests and the benchmark set them
        directly to run without the controller). */
    void setRunTargets (DatabaseProvider* provider, const juce::SparseSet<int>& rows, juce::UndoManager* undo);

private:
    QLAutomatorDB::Ptr store;
    lua_State* luaState = nullptr;
    juce::Array<ViewComponent*> actions;
    juce::UndoManager* undoManager = nullptr;
    DatabaseProvider* provider = nullptr;
    juce::Array<juce::Range<int>> selectedRows;
    std::atomic<bool> undoEnabled { true };
    std::atomic<int> runDone { 0 }, runTotal { 0 };   // records of the last run, done and selected

    JUCE_DECLARE_NON_COPYABLE (QLAutomator)
};
