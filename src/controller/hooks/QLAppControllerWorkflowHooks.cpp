/*
 * Fills the workflow runner's table of callbacks, through which it queries and refreshes the
 * application. Each callback looks the controller up at the moment it is called and copes with
 * finding none: the queries then give null or an empty row set, and the commands do nothing. The
 * lambdas capture nothing, so the hooks hold no pointer that could outlive a controller.
 */
#include "controller/QLAppController.h"

#include "app/results/QLListboxModel.h"
#include "database/controller/QLDatabaseController.h"
#include "scripting/workflow/QLAutomatorHooks.h"

void QLAppController::installWorkflowHooks()
{
    // The workflow runner sits below the controller and reaches it only through these.
    auto& hooks = QLAutomatorHooks::get();
    hooks.userPermissions = []() -> QLUserPerms*
    {
        auto* controller = QLAppController::getInstanceWithoutCreating();
        return controller != nullptr ? controller->getUserPermissions().get() : nullptr;
    };
    hooks.undoManager = []() -> juce::UndoManager*
    {
        auto* controller = QLAppController::getInstanceWithoutCreating();
        // The undo manager belongs to the results list model, so the chain can end in null even
        // with a controller running; whoever calls this hook must allow for edits without undo.
        auto* model = controller != nullptr ? controller->getResultsListModel() : nullptr;
        return model != nullptr ? &model->getUndoManager() : nullptr;
    };
    hooks.selectedRows = []
    {
        auto* controller = QLAppController::getInstanceWithoutCreating();
        return controller != nullptr && controller->getResultsListModel() != nullptr ? controller->getSelectedRows()
                                                                                      : juce::SparseSet<int>();
    };
    hooks.database = []() -> DatabaseProvider*
    {
        auto* controller = QLAppController::getInstanceWithoutCreating();
        return controller != nullptr ? controller->getDatabaseController().get() : nullptr;
    };
    hooks.clearPlayer = []
    {
        if (auto* controller = QLAppController::getInstanceWithoutCreating())
            controller->clearPlayer();
    };
    hooks.refreshAfterEdit = [] (bool removeOrphanTags)
    {
        if (auto* controller = QLAppController::getInstanceWithoutCreating())
            controller->refreshAfterEdit (removeOrphanTags);
    };
    hooks.showNotice = [] (const juce::String& text)
    {
        if (auto* controller = QLAppController::getInstanceWithoutCreating())
            controller->showBubbleMessage (text);
    };
}
