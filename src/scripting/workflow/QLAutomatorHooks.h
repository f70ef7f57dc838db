#pragma once

#include "QLJuce.h"

#include <functional>

class DatabaseProvider;
class QLUserPerms;

/**
    What the workflow runner needs of the application controller, which stands above it: the
    permission object, the results list's undo manager and selected rows, the current database,
    and the player and refresh calls around a run. The controller fills these in when it starts;
    an unset hook answers "none" (no permissions object, no undo manager, no rows, no database)
    and does nothing. Message thread only (refreshAfterEdit is posted there by the runner).
*/
struct QLAutomatorHooks
{
    std::function<QLUserPerms*()> userPermissions;
    std::function<juce::UndoManager*()> undoManager;
    std::function<juce::SparseSet<int>()> selectedRows;
    std::function<DatabaseProvider*()> database;
    std::function<void()> clearPlayer;
    std::function<void (bool removeOrphanTags)> refreshAfterEdit;
    /** A short word to the user at the end of a run (how many records it went through). */
    std::function<void (const juce::String& text)> showNotice;

    /** The process's one set. */
    static QLAutomatorHooks& get();
};
