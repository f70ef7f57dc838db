#include "scripting/host/QLHQExecuteScript.h"

#include "database/controller/DatabaseProvider.h"
#include "scripting/host/LuaWorkQueue.h"

QLHQExecuteScript::QLHQExecuteScript (DatabaseProvider* databaseProvider, const juce::SparseSet<int>& selectedRows,
                                      juce::UndoManager* undo)
    : juce::ThreadWithProgressWindow (TRANS ("Running Script"), true, true),
      provider (databaseProvider), rows (selectedRows), undoManager (undo)
{
}

QLHQExecuteScript::~QLHQExecuteScript() = default;

void QLHQExecuteScript::run()
{
    if (provider == nullptr || scriptName.isEmpty())
        return;

    LuaWorkQueue queue (provider, {});

    // The name goes in as a string value: a name holding quotes or code stays a module name.
    queue.setStringGlobal ("qlScriptModuleName", scriptName);
    queue.runScript ("require (qlScriptModuleName)");

    const int total = rows.size();
    for (int r = 0; r < rows.getNumRanges() && ! threadShouldExit(); ++r)
    {
        const auto range = rows.getRange (r);
        for (int row = range.getStart(); row < range.getEnd() && ! threadShouldExit(); ++row)
        {
            if (const int recID = provider->recIDAtIndex (row); recID > 0)
                queue.processRecord (recID, undoManager);
            ++queued;
        }
    }

    queue.finish();

    // A cancelled run still lets the records already queued finish, so the transaction holds
    // every change that was made.
    while (! queue.isFinished())
    {
        if (total > 0)
            setProgress ((double) queue.getProcessedCount() / total);
        juce::Thread::sleep (20);
    }
}
