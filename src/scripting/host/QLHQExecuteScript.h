#pragma once

#include "QLJuce.h"

class DatabaseProvider;

/**
    The job that runs a user's metadata script over rows of the result list, behind a progress
    window with a "Cancel" button. The script is loaded with Lua `require` (so it is found on the
    scripting search path, the support folder's "Scripts" among them) into the state of a work
    queue of its own, and its `processMetadata` hook is applied to each row's record in the given
    undo manager's current transaction. Script errors are reported by the work queue ("Script
    Error", logged as "[ ERROR ] %d:").

    Made and run modally by the application controller for one run; the provider and the undo
    manager must outlive it.
*/
class QLHQExecuteScript : public juce::ThreadWithProgressWindow
{
public:
    QLHQExecuteScript (DatabaseProvider* provider, const juce::SparseSet<int>& rows, juce::UndoManager* undoManager);
    ~QLHQExecuteScript() override;

    /** The module name handed to `require`. */
    void setScriptName (const juce::String& name)  { scriptName = name; }

    /** The records handed to the script so far. */
    int getQueuedCount() const noexcept  { return queued.load(); }

    void run() override;

private:
    DatabaseProvider* provider;
    juce::SparseSet<int> rows;
    juce::UndoManager* undoManager;
    juce::String scriptName;
    std::atomic<int> queued { 0 };

    JUCE_DECLARE_NON_COPYABLE (QLHQExecuteScript)
};
